// Every command row end to end: the call's arguments → request → the
// simulated host, which decodes it by the row and answers from its model →
// reply → the caller's outputs, with guard bytes behind every output.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "connection/commands.h"
#include "tests/connection/hosts.h"
#include "tools/tdhost/model.h"

namespace td {
namespace {

using tdhost::CControllerModel;
using namespace test;

constexpr uint8_t kGuard = 0xCD;
// Enough to catch a short overrun, such as a four-byte store one element too far. A write that
// lands beyond these 16 bytes is outside the vector.
constexpr size_t kGuardBytes = 16;
// Counts the calls send: record capacities and character counts.
constexpr uint32_t kCapacity = 4;  // one more than the model's default records
constexpr uint32_t kChars = 6;

// One output area: the caller's bytes, then guard bytes nobody may touch.
struct Area {
  // Build later fills the caller's part with 0xEE, so 0xCD remains only in the guard and in count
  // areas not yet written.
  std::vector<uint8_t> bytes;
  size_t size = 0;
  explicit Area(size_t n) : bytes(n + kGuardBytes, kGuard), size(n) {}
  uint8_t* data() { return bytes.data(); }
  bool GuardIntact() const {
    for (size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != kGuard) return false;
    return true;
  }
};

// Encodes text as 16-bit units, low byte first, in exactly chars units: longer text is cut without
// a terminator, shorter text is padded with zeros. Text(u"A", 3) gives 41 00 00 00 00 00.
std::vector<uint8_t> Text(const std::u16string& t, size_t chars) {
  std::vector<uint8_t> out(2 * chars, 0);
  for (size_t i = 0; i < t.size() && i < chars; ++i) {
    out[2 * i] = static_cast<uint8_t>(t[i]);
    out[2 * i + 1] = static_cast<uint8_t>(t[i] >> 8);
  }
  return out;
}

// Arguments for one row, and what each output must hold afterwards.
struct Call {
  uintptr_t args[kMaxArgs] = {};
  // Held by pointer because args and expected keep addresses of these areas, which must survive
  // growth of the vector.
  std::vector<std::unique_ptr<Area>> areas;
  std::list<std::u16string> texts;  // stays where it is as it grows
  std::vector<std::pair<Area*, std::vector<uint8_t>>> expected;

  Area* NewArea(size_t n) {
    areas.push_back(std::make_unique<Area>(n));
    return areas.back().get();
  }
};

// Argument numbers start at 1 here and in the rows. A field's count of 0 means it has none, so it
// can't match k.
bool IsCountArgument(const CommandRow& row, uint8_t k) {
  for (int i = 0; i < row.requestCount; ++i)
    if (row.request[i].op == ReqOp::kRecTimes && row.request[i].count == k) return true;
  for (int i = 0; i < row.replyCount; ++i)
    if (row.reply[i].count == k) return true;
  return false;
}

// An argument counting reply records gets kCapacity; all other counts, including those for
// repeated request records, get kChars.
uint32_t CountValue(const CommandRow& row, uint8_t k) {
  for (int i = 0; i < row.replyCount; ++i)
    if (row.reply[i].count == k && row.reply[i].op == RepOp::kRecords) return kCapacity;
  return kChars;
}

void Build(const CommandRow& row, Call* call) {
  auto word = [](uint32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  for (uint8_t k = 1; k <= row.arity; ++k)
    call->args[k - 1] = IsCountArgument(row, k) ? CountValue(row, k) : 0x100u + k;
  for (int i = 0; i < row.requestCount; ++i) {
    const ReqField& f = row.request[i];
    if (f.op == ReqOp::kDeref) {
      uint32_t v = IsCountArgument(row, f.arg) ? kCapacity : 0x200u + f.arg;
      Area* a = call->NewArea(4);
      std::memcpy(a->data(), &v, 4);
      call->args[f.arg - 1] = reinterpret_cast<uintptr_t>(a->data());
    } else if (f.op == ReqOp::kRec || f.op == ReqOp::kRecTimes) {
      size_t n = f.op == ReqOp::kRec ? f.size : f.size * call->args[f.count - 1];
      Area* a = call->NewArea(n);
      for (size_t j = 0; j < n; ++j) a->data()[j] = static_cast<uint8_t>(j * 3 + 1);
      call->args[f.arg - 1] = reinterpret_cast<uintptr_t>(a->data());
    } else if (f.op == ReqOp::kText || f.op == ReqOp::kTextField) {
      call->texts.push_back(u"in" + CControllerModel::DefaultText(row.code));
      call->args[f.arg - 1] = reinterpret_cast<uintptr_t>(call->texts.back().c_str());
    }
  }
  uint8_t countOut = 0;
  for (int i = 0; i < row.replyCount; ++i) {
    const RepField& f = row.reply[i];
    uint32_t count = f.count ? static_cast<uint32_t>(call->args[f.count - 1]) : 0;
    if (f.count && row.request[0].op == ReqOp::kDeref) count = kCapacity;  // 172's *a3
    Area* a = nullptr;
    std::vector<uint8_t> want;
    switch (f.op) {
      case RepOp::kResult:
      case RepOp::kSkip:
        continue;
      case RepOp::kValue:
        a = call->NewArea(4);
        want = word(static_cast<uint32_t>(CControllerModel::DefaultValue(row.code, f.arg)));
        break;
      case RepOp::kByte:
        a = call->NewArea(1);
        want = {CControllerModel::DefaultByte(row.code, f.arg)};
        break;
      case RepOp::kBytes:
        a = call->NewArea(f.size);
        want = CControllerModel::DefaultBytes(row.code, f.arg, f.size);
        break;
      case RepOp::kCount:
        countOut = f.arg;
        continue;
      case RepOp::kRecords: {
        a = call->NewArea(static_cast<size_t>(count) * f.size);
        uint32_t n = std::min(count, CControllerModel::kDefaultRecords);
        want = CControllerModel::DefaultBytes(row.code, f.arg, static_cast<size_t>(n) * f.size);
        Area* c = nullptr;
        if (call->args[countOut - 1] > 0xFFFF) {  // in/out: an area of the request (172)
          for (auto& area : call->areas)
            if (reinterpret_cast<uintptr_t>(area->data()) == call->args[countOut - 1])
              c = area.get();
        } else {
          c = call->NewArea(4);
        }
        call->args[countOut - 1] = reinterpret_cast<uintptr_t>(c->data());
        call->expected.push_back({c, word(n)});
        break;
      }
      case RepOp::kTimes:
        a = call->NewArea(static_cast<size_t>(count) * f.size);
        want = f.size == 2 ? Text(CControllerModel::DefaultText(row.code), count)
                           : CControllerModel::DefaultBytes(row.code, f.arg, count * f.size);
        break;
      case RepOp::kCharsField:
      case RepOp::kTextPadded:
        a = call->NewArea(2u * count);
        want = Text(CControllerModel::DefaultText(row.code), count);
        break;
      case RepOp::kTextCut: {
        std::u16string t = CControllerModel::DefaultText(row.code);
        a = call->NewArea(2u * count);
        want = Text(t, t.size() + 1);
        break;
      }
    }
    if (call->args[f.arg - 1] > 0xFFFF) {  // also an input (172's *a1): reuse its area
      for (auto& area : call->areas)
        if (reinterpret_cast<uintptr_t>(area->data()) == call->args[f.arg - 1]) a = area.get();
    }
    std::memset(a->data(), 0xEE, a->size);
    call->args[f.arg - 1] = reinterpret_cast<uintptr_t>(a->data());
    call->expected.push_back({a, want});
  }
}

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { ResetHosts(); }
};

TEST_F(RoundTrip, EveryCommandRow) {
  auto link = NewLink();
  long before = Field(HostOk("stats"), "requests");
  for (const CommandRow& row : kCommandRows) {
    SCOPED_TRACE("command " + std::to_string(row.code));
    HostOk("reset");
    HostOk("host-defaults model");  // the host services' commands too: the model answers
    Call call;
    Build(row, &call);
    Result r = link->Invoke(row.code, call.args, row.arity);
    EXPECT_EQ(r, row.code == 73 ? 1 : 0);
    for (auto& [area, want] : call.expected) {
      ASSERT_LE(want.size(), area->size);
      EXPECT_EQ(std::vector<uint8_t>(area->bytes.begin(), area->bytes.begin() + want.size()), want);
      EXPECT_TRUE(area->GuardIntact());
    }
    for (auto& area : call.areas) EXPECT_TRUE(area->GuardIntact());
  }
  std::string stats = HostOk("stats");
  EXPECT_EQ(Field(stats, "requests") - before, static_cast<long>(kCommandCount))
      << "one request per row";
  EXPECT_EQ(Field(stats, "bad"), 0) << "the host could not read a request by its row";
}

TEST_F(RoundTrip, WhatOneCommandWritesItsCounterpartReads) {
  auto link = NewLink();
  int32_t v = 0;
  EXPECT_EQ(link->Cmd<3>(7, 1234), 0);
  EXPECT_EQ(link->Cmd<4>(7, &v), 0);
  EXPECT_EQ(v, 1234);
  // Index 8 was never written, so it must still give its default: the value set for 7 may not
  // spill over.
  EXPECT_EQ(link->Cmd<4>(8, &v), 0);
  EXPECT_EQ(v, CControllerModel::DefaultValue(4, 2));

  uint8_t b = 0;
  // Only the low byte is kept: 0x1AB is 427, and 427 - 256 = 171, or 0xAB.
  EXPECT_EQ(link->Cmd<19>(2, 0x1AB), 0);
  EXPECT_EQ(link->Cmd<18>(2, &b), 0);
  EXPECT_EQ(b, 0xAB);

  uint8_t rec[16], back[16] = {};
  // Sixteen different values, 100 to 115, so a shifted or swapped byte shows up.
  for (int i = 0; i < 16; ++i) rec[i] = static_cast<uint8_t>(100 + i);
  EXPECT_EQ(link->Cmd<34>(3, rec), 0);
  EXPECT_EQ(link->Cmd<33>(3, back), 0);
  EXPECT_EQ(std::memcmp(rec, back, 16), 0);

  static const std::u16string hello = u"hello";
  tdchar text[10] = {};
  EXPECT_EQ(link->Cmd<44>(reinterpret_cast<const tdchar*>(hello.c_str())), 0);
  // Ten units leave room for the five letters and the terminator that the string constructor below
  // relies on.
  EXPECT_EQ(link->Cmd<45>(text, 10), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), hello);
}

}  // namespace
}  // namespace td
