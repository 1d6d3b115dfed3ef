// The export table and the command table agree: every export row that names a
// command names one of the table, its arguments are the ones the command's
// fields carry and fill (kind by kind, record sizes included), and every
// command of the table is sent by some row.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/catalogue/rows.h"
#include "connection/commands.h"

namespace td {
namespace {

bool HasCommand(const CatalogueRow& row) { return row.command > 0; }

// Variants with a fixed argument call their command through the target
// ordinal's arguments; hand-written functions (87's registered directories,
// 404's release of the mirrored sub-objects) build arguments of their own.
bool CarriesOwnArguments(const CatalogueRow& row) {
  return row.pattern != kFixedFirst && row.pattern != kFixedNextOfFourth &&
         row.pattern != kHandWritten;
}

const CatalogueRow* FindExportRow(int32_t ordinal) {
  for (const CatalogueRow& row : kExportRows)
    if (row.ordinal == ordinal) return &row;
  return nullptr;
}

// Whether argument kind `kind` (record size `size`) is what field `op`
// carries in the request.
std::string RequestMismatch(const ReqField& f, const RowArg& a) {
  switch (f.op) {
    case ReqOp::kArg:
      if (a.kind == kI32 || a.kind == kCap || a.kind == kCount || a.kind == kLen ||
          a.kind == kIndex)
        return "";
      return "a 32-bit value needs i32, cap, count, len or index";
    case ReqOp::kByte:
      return a.kind == kU8 ? "" : "a low byte needs u8";
    case ReqOp::kDeref:
      return a.kind == kInI32 || a.kind == kInOutI32 ? "" : "*aK needs &i32 in or &i32 in/out";
    case ReqOp::kRec:
      if (a.kind != kRec && a.kind != kArr) return "a record needs rec<S> or arr<S>";
      return static_cast<uint32_t>(a.size) == f.size ? "" : "record size differs";
    case ReqOp::kRecTimes:
      if (a.kind != kArr && a.kind != kBytes) return "counted records need arr<S> or bytes";
      if (a.kind == kBytes) return f.size == 1 ? "" : "bytes travel one by one";
      return static_cast<uint32_t>(a.size) == f.size ? "" : "record size differs";
    case ReqOp::kText:
    case ReqOp::kTextField:
      return a.kind == kText ? "" : "a text needs text";
    case ReqOp::kReserved:
    case ReqOp::kNumber:
    case ReqOp::kLength:
      return "this field carries no argument";
  }
  return "unknown field";
}

std::string ReplyMismatch(const RepField& f, const RowArg& a) {
  switch (f.op) {
    case RepOp::kValue:
      return a.kind == kOutI32 || a.kind == kInOutI32 ? "" : "v → *aK needs &i32";
    case RepOp::kByte:
      return a.kind == kOutU8 ? "" : "b (u8) → *aK needs &u8";
    case RepOp::kBytes:
      if (a.kind != kOutRec) return "S bytes → aK needs &rec<S>";
      return static_cast<uint32_t>(a.size) == f.size ? "" : "record size differs";
    case RepOp::kCount:
      return a.kind == kCnt || a.kind == kInOutI32 ? "" : "n → *aK needs &cnt";
    case RepOp::kRecords:
      if (a.kind != kBuf) return "n records → aK need buf<S>";
      return static_cast<uint32_t>(a.size) == f.size ? "" : "record size differs";
    case RepOp::kTimes:
      if (f.size == 2) return a.kind == kTBuf ? "" : "characters → aK need tbuf";
      if (a.kind != kBuf) return "counted records → aK need buf<S>";
      return static_cast<uint32_t>(a.size) == f.size ? "" : "record size differs";
    case RepOp::kCharsField:
    case RepOp::kTextPadded:
    case RepOp::kTextCut:
      return a.kind == kTBuf ? "" : "a text → aK needs tbuf";
    case RepOp::kResult:
    case RepOp::kSkip:
      return "this field fills no argument";
  }
  return "unknown field";
}

// The argument that bounds a reply field (or counts request records) is the
// buffer's capacity or count, or the count the caller passes in and out.
bool IsBound(ArgKind kind) {
  return kind == kCap || kind == kCount || kind == kLen || kind == kInOutI32;
}

TEST(CatalogueRows, EveryExportRowWithACommandMatchesTheCommandRow) {
  int checked = 0;
  for (const CatalogueRow& r : kExportRows) {
    if (!HasCommand(r) || r.aliasOf != 0) continue;
    SCOPED_TRACE("ordinal " + std::to_string(r.ordinal) + " command " + std::to_string(r.command));
    const CommandRow* row = FindCommandRow(static_cast<uint16_t>(r.command));
    ASSERT_NE(row, nullptr);
    if (!CarriesOwnArguments(r)) {
      if (r.pattern == kHandWritten) continue;
      // A variant sends the command of the ordinal it calls.
      const CatalogueRow* target = FindExportRow(r.target);
      ASSERT_NE(target, nullptr) << "target " << r.target;
      EXPECT_EQ(target->command, r.command);
      continue;
    }
    ++checked;
    ASSERT_EQ(r.argc, row->arity);
    std::set<int> used;
    auto argument = [&](uint8_t k) -> const RowArg& {
      used.insert(k);
      return r.args[k - 1];
    };
    for (int i = 0; i < row->requestCount; ++i) {
      const ReqField& f = row->request[i];
      SCOPED_TRACE("request field " + std::to_string(i + 1));
      if (f.arg != 0) {
        EXPECT_EQ(RequestMismatch(f, argument(f.arg)), "");
      }
      if (f.count != 0) {
        EXPECT_TRUE(IsBound(argument(f.count).kind)) << "count a" << int(f.count);
      }
    }
    for (int i = 0; i < row->replyCount; ++i) {
      const RepField& f = row->reply[i];
      SCOPED_TRACE("reply field " + std::to_string(i + 1));
      if (f.arg != 0) {
        EXPECT_EQ(ReplyMismatch(f, argument(f.arg)), "");
      }
      if (f.count != 0) {
        EXPECT_TRUE(IsBound(argument(f.count).kind)) << "bound a" << int(f.count);
      }
    }
    // Every argument travels or is filled.
    for (int k = 1; k <= r.argc; ++k)
      EXPECT_TRUE(used.count(k)) << "a" << k << " is not on the wire";
  }
  EXPECT_GT(checked, 0);
}

TEST(CatalogueRows, EveryCommandOfTheTableIsSent) {
  std::set<int> used;
  for (const CatalogueRow& r : kExportRows)
    if (HasCommand(r)) used.insert(r.command);
  for (const CommandRow& row : kCommandRows)
    EXPECT_TRUE(used.count(row.code)) << "no export row sends command " << row.code;
  for (int command : used)
    EXPECT_NE(FindCommandRow(static_cast<uint16_t>(command)), nullptr) << command;
}

}  // namespace
}  // namespace td
