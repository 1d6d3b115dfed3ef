// The command rows and their interpreters on both sides, without sockets:
// byte vectors written by hand for the layouts that have rules of their own,
// the bounds on what a host's reply may make the library write, and the
// refusal of requests that do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "connection/commands.h"
#include "connection/marshal.h"
#include "tests/connection/guarded_call.h"
#include "tools/common/hex.h"
#include "tools/tdhost/wire.h"
#include "transport/frame.h"

namespace td {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const std::string& spaced) {
  std::string text;
  for (char c : spaced)
    if (c != ' ') text += c;
  Bytes out;
  EXPECT_TRUE(tdhost::FromHex(text, &out)) << spaced;
  return out;
}

std::u16string U(const char* s) {
  std::u16string out;
  while (*s) out.push_back(static_cast<char16_t>(*s++));
  return out;
}

const tdchar* T(const std::u16string& s) { return reinterpret_cast<const tdchar*>(s.c_str()); }

template <class... A>
std::vector<uintptr_t> Args(A... a) {
  return {static_cast<uintptr_t>(a)...};
}
uintptr_t P(const void* p) { return reinterpret_cast<uintptr_t>(p); }

Bytes Encode(uint16_t code, const std::vector<uintptr_t>& args, Result* result = nullptr) {
  static uint8_t buffer[kLinkBufferSize];
  uint32_t length = 0;
  SentValues sent;
  Result r = EncodeRequest(*FindCommandRow(code), args.data(), static_cast<int>(args.size()),
                           buffer, kLinkBufferSize, &length, &sent);
  if (result) *result = r;
  if (r != kS_OK) return {};
  return Bytes(buffer, buffer + length);
}

Result Decode(uint16_t code, const std::vector<uintptr_t>& args, const Bytes& reply) {
  static uint8_t scratch[kLinkBufferSize];
  const CommandRow& row = *FindCommandRow(code);
  uint32_t length = 0;
  SentValues sent;
  EXPECT_EQ(EncodeRequest(row, args.data(), static_cast<int>(args.size()), scratch, kLinkBufferSize,
                          &length, &sent),
            kS_OK);
  return DecodeReply(row, args.data(), sent, reply.data(), static_cast<uint32_t>(reply.size()));
}

TEST(CommandTable, CodesAreUniqueAndOnlyTheirsAreFound) {
  std::set<uint16_t> codes;
  for (const CommandRow& row : kCommandRows) {
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    EXPECT_GE(row.code, 1);
    EXPECT_LE(row.arity, kMaxArgs) << row.code;
    EXPECT_EQ(FindCommandRow(row.code), &row);
    EXPECT_EQ(CommandArity(row.code), row.arity);
  }
  EXPECT_EQ(codes.size(), kCommandCount);
  // Every code without a row, the gaps between the rows and the one past
  // the highest, is unknown.
  ASSERT_FALSE(codes.empty());
  for (int code = 0; code <= *codes.rbegin() + 1; ++code) {
    if (codes.count(static_cast<uint16_t>(code))) continue;
    EXPECT_EQ(FindCommandRow(static_cast<uint16_t>(code)), nullptr) << code;
    EXPECT_EQ(CommandArity(static_cast<uint16_t>(code)), -1) << code;
  }
}

// Requests written by hand from the layout rules; the host side must read
// each one back to the arguments it was built from.
struct GoldenRequest {
  const char* name;
  uint16_t code;
  std::vector<uintptr_t> args;
  std::string hex;
};

TEST(GoldenRequests, LibraryBuildsThemAndHostReadsThem) {
  static const std::u16string empty, two = U("ab"), three = U("xyz"), a = U("A"), b = U("B");
  std::string path92 =
      "5c000000"
      "4100" +
      std::string(2 * 254, '0') + "4200" + std::string(2 * 254, '0');
  static const uint8_t rec16[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  static const uint8_t rec48[48] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  int32_t in1 = 0x11223344, in3 = 7;
  const std::vector<GoldenRequest> cases = {
      {"counted empty text", 31, {P(T(empty))}, "1f000000 0e000000 0000 00000000"},
      {"counted two characters", 31, {P(T(two))}, "1f000000 12000000 6100 6200 0000 00000000"},
      {"57 with L = 28",
       57,
       {0, 5, P(T(three))},
       "39000000 1c000000 00000000 05000000 7800 7900 7a00 0000 00000000"},
      {"92 in two fixed fields", 92, {P(T(a)), P(T(b))}, path92},
      {"179 carries 22", 179, Args(1, 2, 3), "b3000000 16000000 01000000 02000000 03000000 0000"},
      {"4 sends 12 bytes", 4, {9, 0}, "04000000 09000000 00000000"},
      {"18 sends 12 bytes", 18, {9, 0}, "12000000 09000000 00000000"},
      {"181 sends 16 bytes", 181, {0}, "b5000000 00000000 00000000 00000000"},
      {"178: a3, then the text, no L",
       178,
       {P(T(two)), 0, 4},
       "b2000000 04000000 6100 6200 0000 00000000"},
      {"101: L, a3, text",
       101,
       {P(T(two)), 0, 3},
       "65000000 16000000 03000000 6100 6200 0000 00000000"},
      {"19: low byte and 3 zero bytes", 19, Args(2, 0x1FF), "13000000 02000000 ff000000"},
      {"172: *a1, *a3, a4 (u8)",
       172,
       {P(&in1), 0, P(&in3), 0x102},
       "ac000000 44332211 07000000 02000000"},
      {"34: a1 and the record",
       34,
       {5, P(rec16)},
       "22000000 05000000 0102030405060708090a0b0c0d0e0f10"},
      {"61: one record whatever the count",
       61,
       {1, P(rec48), 9},
       std::string("3d000000 01000000 09000000 00000000 0102030405060708090a0b0c0d0e0f10") +
           std::string(64, '0')},
      {"61 with count 0: a zero record, nothing read",
       61,
       {1, P(rec48), 0},
       "3d000000 01000000 00000000 00000000" + std::string(96, '0')},
      {"61 with a negative count: a zero record",
       61,
       {1, P(rec48), static_cast<uintptr_t>(-1)},
       "3d000000 01000000 ffffffff 00000000" + std::string(96, '0')},
  };
  for (const GoldenRequest& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes want = FromHex(c.hex);
    Bytes got = Encode(c.code, c.args);
    EXPECT_EQ(tdhost::ToHex(got), tdhost::ToHex(want));

    tdhost::DecodedRequest r;
    std::string why;
    ASSERT_TRUE(tdhost::DecodeRequest(*FindCommandRow(c.code), want.data(),
                                      static_cast<uint32_t>(want.size()), &r, &why))
        << why;
  }
}

TEST(GoldenRequests, HostReadsTheFieldsBack) {
  Bytes req = FromHex("39000000 1c000000 00000000 05000000 7800 7900 7a00 0000 00000000");
  tdhost::DecodedRequest r;
  std::string why;
  ASSERT_TRUE(tdhost::DecodeRequest(*FindCommandRow(57), req.data(), 28, &r, &why)) << why;
  EXPECT_EQ(r.value[1], 0u);
  EXPECT_EQ(r.value[2], 5u);
  EXPECT_EQ(r.text[3], U("xyz"));

  // An L that is not the length, or a text without its reserved word, is no
  // request of command 57.
  Bytes badL = req;
  badL[4] = 0x1e;
  EXPECT_FALSE(tdhost::DecodeRequest(*FindCommandRow(57), badL.data(), 28, &r, &why));
  EXPECT_FALSE(tdhost::DecodeRequest(*FindCommandRow(57), req.data(), 26, &r, &why));
}

TEST(GoldenReplies, ValueThenResult) {
  int32_t out = -1;
  EXPECT_EQ(Decode(103, {P(&out)}, FromHex("05000000 00000000")), 0);
  EXPECT_EQ(out, 5);

  tdhost::DecodedRequest r;
  std::string why;
  Bytes req = FromHex("67000000");
  ASSERT_TRUE(tdhost::DecodeRequest(*FindCommandRow(103), req.data(), 4, &r, &why));
  tdhost::ReplyPlan plan;
  plan.value[1] = 5;
  plan.result = 0;
  EXPECT_EQ(tdhost::ToHex(tdhost::EncodeReply(*FindCommandRow(103), r, plan)), "0500000000000000");
}

TEST(GoldenReplies, ResultAtOffsetEight) {
  tdchar text[4] = {'?', '?', '?', '?'};
  // 58 (a1, a2, a3 → text, a4 = 2): offsets 0 and 4 are not read.
  Bytes reply = FromHex("ffffffff eeeeeeee 07000000 4f00 4b00");
  EXPECT_EQ(Decode(58, {0, 1, P(text), 2}, reply), 7);
  EXPECT_EQ(text[0], 'O');
  EXPECT_EQ(text[1], 'K');
  EXPECT_EQ(text[2], '?');
}

TEST(GoldenReplies, Text178IsCutAndTerminated) {
  static const std::u16string name = U("x");
  Bytes reply = FromHex("00000000 6800 6500 6c00 6c00 6f00 0000");  // "hello"
  tdchar out[6];
  std::fill(out, out + 6, tdchar('#'));
  EXPECT_EQ(Decode(178, {P(T(name)), P(out), 4}, reply), 0);
  EXPECT_EQ(out[0], 'h');
  EXPECT_EQ(out[2], 'l');
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], '#');

  std::fill(out, out + 6, tdchar('#'));
  EXPECT_EQ(Decode(178, {P(T(name)), P(out), 0}, reply), 0);
  EXPECT_EQ(out[0], '#');

  // Room for more: the whole text and its terminator.
  EXPECT_EQ(Decode(178, {P(T(name)), P(out), 6}, reply), 0);
  EXPECT_EQ(out[4], 'o');
  EXPECT_EQ(out[5], 0);
}

TEST(GoldenReplies, Text101IsPaddedWithoutTerminator) {
  static const std::u16string name = U("x");
  Bytes reply = FromHex("00000000 6800 6500 6c00 6c00 6f00 0000");
  tdchar out[6];
  std::fill(out, out + 6, tdchar('#'));
  EXPECT_EQ(Decode(101, {P(T(name)), P(out), 3}, reply), 0);
  EXPECT_EQ(out[0], 'h');
  EXPECT_EQ(out[2], 'l');
  EXPECT_EQ(out[3], '#');  // no terminator

  // A shorter text: the rest of the a3 characters are zeros.
  Bytes shortText = FromHex("00000000 6800 6900 0000");
  std::fill(out, out + 6, tdchar('#'));
  EXPECT_EQ(Decode(101, {P(T(name)), P(out), 5}, shortText), 0);
  EXPECT_EQ(out[1], 'i');
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(out[5], '#');
}

// A host that claims 10,000 records for a buffer of 10 gets 10 copied; the
// count the caller sees is what was stored; the host's result stands.
TEST(HostileReplies, CountIsBoundedByTheCapacitySent) {
  Bytes reply = FromHex("2a000000 10270000");  // result 42, n = 10000
  for (int i = 0; i < 10000; ++i) {
    Bytes rec = {static_cast<uint8_t>(i), 0, 0, 0};
    reply.insert(reply.end(), rec.begin(), rec.end());
  }
  std::vector<int32_t> buffer(12, -1);
  int32_t count = -1;
  EXPECT_EQ(Decode(5, {1, P(buffer.data()), 10, P(&count)}, reply), 42);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(buffer[9], 9);
  EXPECT_EQ(buffer[10], -1);
}

TEST(HostileReplies, CountIsBoundedByWhatArrived) {
  Bytes reply = FromHex("00000000 0a000000 01000000 02000000 03");  // claims 10, 2.25 records
  std::vector<int32_t> buffer(10, -1);
  int32_t count = -1;
  EXPECT_EQ(Decode(5, {1, P(buffer.data()), 10, P(&count)}, reply), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(buffer[1], 2);
  EXPECT_EQ(buffer[2], -1);

  // A negative count stores nothing.
  Bytes negative = FromHex("00000000 ffffffff 01000000");
  EXPECT_EQ(Decode(5, {1, P(buffer.data()), 10, P(&count)}, negative), 0);
  EXPECT_EQ(count, 0);
}

// What a short reply does not cover is stored as zero, up to the output's
// size and never past it; the host's result stands.
TEST(HostileReplies, ShortReplyStoresZeroWhereItEnds) {
  int32_t v = -1;
  EXPECT_EQ(Decode(1, {P(&v)}, FromHex("07000000")), 7);  // the value did not come
  EXPECT_EQ(v, 0);
  v = -1;
  EXPECT_EQ(Decode(1, {P(&v)}, FromHex("07000000 0800")), 7);  // nor whole
  EXPECT_EQ(v, 0);
  v = -1;
  EXPECT_EQ(Decode(1, {P(&v)}, FromHex("0700")), kE_FAIL);  // nor the result: nothing stored
  EXPECT_EQ(v, -1);

  uint8_t rec[16];
  std::memset(rec, 0xCC, sizeof rec);
  EXPECT_EQ(Decode(28, {3, P(rec)}, FromHex("00000000 0102030405")), 0);
  EXPECT_EQ(rec[4], 5);
  EXPECT_EQ(rec[5], 0);
  EXPECT_EQ(rec[11], 0);
  EXPECT_EQ(rec[12], 0xCC) << "the record is 12 bytes";

  // 103: the value is in front of the result; without the result nothing is stored.
  EXPECT_EQ(Decode(103, {P(&v)}, FromHex("05000000")), kE_FAIL);
  EXPECT_EQ(v, -1);

  // Characters a2 × 2 bytes: those that came, then zeros up to a2.
  tdchar text[8];
  std::fill(text, text + 8, tdchar('#'));
  EXPECT_EQ(Decode(36, {P(text), 6}, FromHex("00000000 4100 4200")), 0);
  EXPECT_EQ(text[1], 'B');
  EXPECT_EQ(text[2], 0);
  EXPECT_EQ(text[5], 0);
  EXPECT_EQ(text[6], '#') << "a2 is 6";

  // A count that did not come counts no records; the records stay as they were.
  int32_t count = -1;
  std::vector<int32_t> buffer(4, -1);
  EXPECT_EQ(Decode(5, {1, P(buffer.data()), 4, P(&count)}, FromHex("2a000000")), 42);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(buffer[0], -1);
}

// 183: the first field holds 5,120 characters whatever a2 says; the second
// is bounded by a5 and by the reply's length.
TEST(HostileReplies, Command183StaysInsideItsFields) {
  Bytes reply(4 + kLongTextField + 4, 0);
  for (uint32_t i = 0; i < kLongTextField; i += 2) reply[4 + i] = 'a';
  reply[4 + kLongTextField] = 0x77;  // the value at 10,244
  reply.insert(reply.end(), {'x', 0, 'y', 0, 'z', 0});

  std::vector<tdchar> first(6000, tdchar('#')), second(10, tdchar('#'));
  int32_t value = 0;
  EXPECT_EQ(Decode(183, {P(first.data()), 6000, P(&value), P(second.data()), 10}, reply), 0);
  EXPECT_EQ(first[5119], 'a');
  EXPECT_EQ(first[5120], '#');  // neither the value nor anything beyond
  EXPECT_EQ(value, 0x77);
  EXPECT_EQ(second[2], 'z');
  EXPECT_EQ(second[3], 0);  // only three characters arrived: zeros up to a5
  EXPECT_EQ(second[9], 0);

  std::fill(second.begin(), second.end(), tdchar('#'));
  EXPECT_EQ(Decode(183, {P(first.data()), 2, P(&value), P(second.data()), 2}, reply), 0);
  EXPECT_EQ(second[1], 'y');
  EXPECT_EQ(second[2], '#');
}

TEST(ReplyCapacity, GrowsWithTheCountButNeverPastTheBuffer) {
  SentValues sent;
  sent.value[4] = 10;
  EXPECT_EQ(ReplyCapacity(*FindCommandRow(164), sent, kLinkBufferSize), 36u);
  sent.value[3] = 3;
  EXPECT_EQ(ReplyCapacity(*FindCommandRow(172), sent, kLinkBufferSize), 28u);
  sent.value[3] = 0x40000000;
  EXPECT_EQ(ReplyCapacity(*FindCommandRow(172), sent, kLinkBufferSize), kLinkBufferSize);
  sent.value[2] = 2;
  EXPECT_EQ(ReplyCapacityWanted(*FindCommandRow(2), sent), 268u * 2 + 272);
  EXPECT_EQ(ReplyCapacity(*FindCommandRow(1), sent, kLinkBufferSize), kLinkBufferSize);
}

TEST(Refusal, RequestsThatDoNotFitAreRefusedWithNothingWritten) {
  // 2n + 14 bytes: the longest text that fits is n = 524281.
  std::u16string fits(524281, u'x'), tooLong(524282, u'x');
  Result r;
  EXPECT_EQ(Encode(31, {P(T(fits))}, &r).size(), kLinkBufferSize);
  EXPECT_EQ(r, kS_OK);

  static uint8_t buffer[kLinkBufferSize];
  std::memset(buffer, 0xCC, sizeof buffer);
  uint32_t length = 0;
  SentValues sent;
  auto refuse = [&](uint16_t code, std::vector<uintptr_t> args) {
    return EncodeRequest(*FindCommandRow(code), args.data(), static_cast<int>(args.size()), buffer,
                         kLinkBufferSize, &length, &sent);
  };
  EXPECT_EQ(refuse(31, {P(T(tooLong))}), kE_INVALIDARG);
  static int32_t numbers[4];
  EXPECT_EQ(refuse(63, {1, P(numbers), 262141}), kE_INVALIDARG);  // 4 × a3 + 16 > 1 MiB
  EXPECT_EQ(refuse(63, {1, P(numbers), static_cast<uintptr_t>(-1)}), kE_INVALIDARG);
  EXPECT_EQ(refuse(102, {P(numbers), P(numbers), 131070, 0, 0, 0}), kE_INVALIDARG);  // 8 × a3 + 24
  EXPECT_EQ(refuse(115, {P(numbers), 0x7fffffff, 0}), kE_INVALIDARG);
  std::u16string path128(128, u'p'), path127(127, u'p');
  EXPECT_EQ(refuse(92, {P(T(path128)), P(T(path127))}), kE_INVALIDARG);
  EXPECT_EQ(refuse(3, {1}), kE_INVALIDARG);  // the wrong number of arguments
  EXPECT_EQ(buffer[0], 0xCC);
  EXPECT_EQ(refuse(92, {P(T(path127)), P(T(path127))}), kS_OK);
  EXPECT_EQ(length, 516u);
}

// Zero records for every array argument, in both directions: when the count
// says there is no record, the request carries none of the caller's bytes
// (a record the row always sends travels as zeros) and the reply writes
// nothing into the array, however much the host sends. Each array is null,
// an allocation without a single byte (the sanitizers see any access), or
// records of a marker that must not reach the wire.
class ZeroRecords {
 public:
  enum class Array { kNull, kNoRoom, kMarked };
  static constexpr uint8_t kMarker = 0xEE;
  // Room of a marked array and of every other output: more than any row
  // writes into one argument that has no count.
  static constexpr size_t kRoom = 4096;

  ZeroRecords(const CommandRow& row, Array kind) : row_(row) {
    auto mark = [&](uint8_t k, Role r) {
      if (k) roles_[k] = std::max(roles_[k], r);
    };
    for (int i = 0; i < row.requestCount; ++i) {
      const ReqField& f = row.request[i];
      if (f.count) {
        mark(f.arg, Role::kArray);
        mark(f.count, Role::kCount);
      } else if (f.op == ReqOp::kDeref || f.op == ReqOp::kRec) {
        mark(f.arg, Role::kArea);
      }
    }
    for (int i = 0; i < row.replyCount; ++i) {
      const RepField& f = row.reply[i];
      if (f.count) {
        mark(f.arg, Role::kArray);
        mark(f.count, Role::kCount);
      } else {
        mark(f.arg, Role::kArea);
      }
    }
    mark(row.capacity.count, Role::kCount);
    args_.assign(row.arity, 0);
    for (auto& [k, role] : roles_) {
      if (role == Role::kArray) args_[k - 1] = NewArray(kind);
      // A count read through its address (172's *a3) is a zero there.
      if (role == Role::kArea || (role == Role::kCount && Dereferenced(k)))
        args_[k - 1] = NewArea(0);
    }
  }

  bool HasArrays() const {
    for (auto& [k, role] : roles_)
      if (role == Role::kArray) return true;
    return false;
  }
  const std::vector<uintptr_t>& args() const { return args_; }
  bool IsArray(uint8_t k) const { return roles_.count(k) && roles_.at(k) == Role::kArray; }
  // Whether every marked array still holds nothing but the marker.
  bool ArraysUntouched() const {
    for (const auto& a : marked_)
      if (std::count(a.get(), a.get() + kRoom, kMarker) != static_cast<std::ptrdiff_t>(kRoom))
        return false;
    return true;
  }

 private:
  // Later roles win: an argument that is a count is never an array.
  enum class Role { kNone, kArea, kArray, kCount };

  bool Dereferenced(uint8_t k) const {
    for (int i = 0; i < row_.requestCount; ++i)
      if (row_.request[i].op == ReqOp::kDeref && row_.request[i].arg == k) return true;
    return false;
  }
  uintptr_t NewArray(Array kind) {
    if (kind == Array::kNull) return 0;
    size_t n = kind == Array::kNoRoom ? 0 : kRoom;
    auto& a = (kind == Array::kNoRoom ? empty_ : marked_).emplace_back(new uint8_t[n]);
    std::memset(a.get(), kMarker, n);
    return P(a.get());
  }
  uintptr_t NewArea(uint8_t fill) {
    auto& a = areas_.emplace_back(new uint8_t[kRoom]);
    std::memset(a.get(), fill, kRoom);
    return P(a.get());
  }

  const CommandRow& row_;
  std::map<uint8_t, Role> roles_;
  std::vector<uintptr_t> args_;
  std::vector<std::unique_ptr<uint8_t[]>> empty_, marked_, areas_;
};

TEST(ZeroRecordsForEveryArrayArgument, NothingReadNothingWritten) {
  // A host that sends far more than asked: large counts, texts without end.
  const Bytes generous(64 * 1024, 0x07);
  static uint8_t request[kLinkBufferSize];
  std::set<uint16_t> walked;
  for (const CommandRow& row : kCommandRows) {
    for (auto kind :
         {ZeroRecords::Array::kNull, ZeroRecords::Array::kNoRoom, ZeroRecords::Array::kMarked}) {
      ZeroRecords call(row, kind);
      if (!call.HasArrays()) break;
      SCOPED_TRACE("command " + std::to_string(row.code) + ", array kind " +
                   std::to_string(static_cast<int>(kind)));
      uint32_t length = 0;
      SentValues sent;
      ASSERT_EQ(EncodeRequest(row, call.args().data(), row.arity, request, kLinkBufferSize, &length,
                              &sent),
                kS_OK);
      tdhost::DecodedRequest r;
      std::string why;
      ASSERT_TRUE(tdhost::DecodeRequest(row, request, length, &r, &why)) << why;
      for (int i = 0; i < row.requestCount; ++i) {
        const ReqField& f = row.request[i];
        if (!call.IsArray(f.arg)) continue;
        const Bytes& carried = r.data[f.arg];
        EXPECT_EQ(carried.size(), f.op == ReqOp::kRec ? f.size : 0u) << "argument " << int(f.arg);
        EXPECT_EQ(std::count(carried.begin(), carried.end(), 0),
                  static_cast<std::ptrdiff_t>(carried.size()))
            << "argument " << int(f.arg) << " carried the caller's bytes";
      }

      uint32_t capacity = static_cast<uint32_t>(
          std::min<uint64_t>(ReplyCapacityWanted(row, sent), generous.size()));
      DecodeReply(row, call.args().data(), sent, generous.data(), capacity);
      EXPECT_TRUE(call.ArraysUntouched());
      for (int i = 0; i < row.replyCount; ++i) {
        const RepField& f = row.reply[i];
        if (f.op != RepOp::kCount) continue;
        int32_t stored = -1;
        std::memcpy(&stored, reinterpret_cast<const void*>(call.args()[f.arg - 1]), 4);
        EXPECT_EQ(stored, 0) << "the count output of argument " << int(f.arg);
      }
      walked.insert(row.code);
    }
  }
  // 61's record is sent whatever the count: the row must say which count.
  EXPECT_TRUE(walked.count(61));
}

}  // namespace
}  // namespace td

namespace td {
namespace {

// A row's whole reply: every field there, records as many as the capacity,
// texts longer than it; each byte of a field is the host's marker.
struct FullReply {
  explicit FullReply(const CommandRow& row) {
    const int n = row.replyCount ? row.replyCount : 1;
    for (int i = 0; i < n; ++i) {
      const RepField f = row.replyCount ? row.reply[i] : Res();
      starts.push_back(bytes.size());
      Bytes field(test::GuardedCall::ReplyFieldBytes(f), test::GuardedCall::kHostByte);
      if (f.op == RepOp::kResult) StoreLe32(kResult, field.data());
      if (f.op == RepOp::kCount) StoreLe32(test::GuardedCall::kCount, field.data());
      bytes.insert(bytes.end(), field.begin(), field.end());
    }
    starts.push_back(bytes.size());
  }
  // Each field boundary, and one byte into the field behind it.
  std::set<uint32_t> Cuts() const {
    std::set<uint32_t> cuts;
    for (size_t at : starts) {
      cuts.insert(static_cast<uint32_t>(at));
      if (at < bytes.size()) cuts.insert(static_cast<uint32_t>(at + 1));
    }
    return cuts;
  }
  static constexpr int32_t kResult = 42;
  Bytes bytes;
  std::vector<size_t> starts;
};

// Every row, its reply cut at each field boundary and one byte into the
// field behind it: the host's result stands, every output the reply no
// longer covers holds zeros, and nothing is written past an output (guard
// bytes behind each; the sanitizers see reads past the cut reply).
TEST(HostileReplies, EveryRowCutAtEachFieldBoundaryStoresZerosAndStaysInside) {
  static uint8_t request[kLinkBufferSize];
  int walked = 0;
  for (const CommandRow& row : kCommandRows) {
    test::GuardedCall call(row);
    if (!call.HasOutputs()) continue;
    SCOPED_TRACE("command " + std::to_string(row.code));
    uint32_t length = 0;
    SentValues sent;
    ASSERT_EQ(
        EncodeRequest(row, call.args().data(), row.arity, request, kLinkBufferSize, &length, &sent),
        kS_OK);
    const FullReply full(row);
    for (uint32_t cut : full.Cuts()) {
      SCOPED_TRACE("reply cut to " + std::to_string(cut) + " of " +
                   std::to_string(full.bytes.size()) + " bytes");
      call.Reset();
      // The cut reply in an allocation of its own size: a read past it is seen.
      std::unique_ptr<uint8_t[]> reply(new uint8_t[cut ? cut : 1]);
      std::memcpy(reply.get(), full.bytes.data(), cut);
      const Result result = DecodeReply(row, call.args().data(), sent, reply.get(), cut);
      call.Check(cut, result, FullReply::kResult);
      if (HasFailure()) return;
    }
    ++walked;
  }
  EXPECT_GT(walked, 0);
}

}  // namespace
}  // namespace td
