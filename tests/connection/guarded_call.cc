/*
 * Builds the argument words of one command call from its row and later judges the memory those
 * words point at. The constructor fills the words in passes: counts first, then the request's
 * pointers, then the reply's outputs, and a later pass may replace a word an earlier one stored.
 * Every block comes from Area(), which lays guard bytes behind it. Reset() has to run between
 * calls, because Check() recognises untouched memory by the stale fill that Reset() leaves.
 */
#include "tests/connection/guarded_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "transport/frame.h"

namespace td::test {

namespace {

// The bytes the output of reply field `f` has room for.
size_t OutputBytes(const RepField& f) {
  switch (f.op) {
    case RepOp::kValue:
    case RepOp::kCount:
      return 4;
    case RepOp::kByte:
      return 1;
    case RepOp::kBytes:
      return f.size;
    case RepOp::kCharsField:
      // The smaller of the call's capacity and the field's own room, at two bytes a character: a
      // field of 10240 bytes gives min(3, 5120) * 2 = 6.
      return std::min<size_t>(GuardedCall::kCount, f.size / 2) * 2;
    case RepOp::kTextPadded:
    case RepOp::kTextCut:
      return 2 * GuardedCall::kCount;
    default:  // records and counted areas
      return f.size * GuardedCall::kCount;
  }
}

ptrdiff_t Count(const uint8_t* from, const uint8_t* to, uint8_t value) {
  return std::count(from, to, value);
}

}  // namespace

size_t GuardedCall::ReplyFieldBytes(const RepField& f) {
  switch (f.op) {
    case RepOp::kResult:
    case RepOp::kValue:
    case RepOp::kByte:
    case RepOp::kCount:
      return 4;
    case RepOp::kTextPadded:
    case RepOp::kTextCut:
      // Five characters against a capacity of three, 10 bytes for an output of 6, so a full reply
      // forces the decoder to cut the text.
      return 2 * kCount + 4;
    case RepOp::kRecords:
    case RepOp::kTimes:
      return f.size * kCount;
    default:
      return f.size;
  }
}

GuardedCall::GuardedCall(const CommandRow& row) : row_(row), args_(row.arity, 7) {
  std::set<uint8_t> counts;
  for (int i = 0; i < row.requestCount; ++i)
    if (row.request[i].count) counts.insert(row.request[i].count);
  for (int i = 0; i < row.replyCount; ++i)
    if (row.reply[i].count) counts.insert(row.reply[i].count);
  if (row.capacity.mult) counts.insert(row.capacity.count);
  // Argument numbers start at 1, and 0 in a row means no count. This comes before the pointer
  // passes so that a count passed by address ends up as an address with the 3 stored behind it.
  for (uint8_t k : counts) args_[k - 1] = kCount;
  for (int i = 0; i < row.requestCount; ++i) {
    const ReqField& f = row.request[i];
    switch (f.op) {
      case ReqOp::kText:
      case ReqOp::kTextField:
        args_[f.arg - 1] = reinterpret_cast<uintptr_t>(text_.c_str());
        break;
      case ReqOp::kRec:
      case ReqOp::kRecTimes:
        args_[f.arg - 1] = reinterpret_cast<uintptr_t>(Area(f.size * kCount, 0));
        break;
      case ReqOp::kDeref: {
        // An integer read through its address: the count when it is one.
        uint8_t* at = Area(4, 0);
        StoreLe32(counts.count(f.arg) ? kCount : 7, at);
        args_[f.arg - 1] = reinterpret_cast<uintptr_t>(at);
        break;
      }
      default:
        break;
    }
  }
  for (int i = 0; i < row.replyCount; ++i) {
    const RepField& f = row.reply[i];
    if (!f.arg) continue;
    Output o{f, nullptr, OutputBytes(f), Dereferenced(f.arg), 0};
    // Read the value before the word is redirected to the new output; Reset() needs it to restore
    // what the request reads.
    if (o.deref) o.input = LoadLe32(reinterpret_cast<const uint8_t*>(args_[f.arg - 1]));
    o.at = Area(o.size, kStale);
    args_[f.arg - 1] = reinterpret_cast<uintptr_t>(o.at);
    outputs_.push_back(o);
  }
  Reset();
}

bool GuardedCall::Dereferenced(uint8_t k) const {
  for (int i = 0; i < row_.requestCount; ++i)
    if (row_.request[i].op == ReqOp::kDeref && row_.request[i].arg == k) return true;
  return false;
}

// The block is owned through a unique_ptr, so the returned address stays valid when areas_ grows
// and moves its pairs.
uint8_t* GuardedCall::Area(size_t size, uint8_t fill) {
  auto& a = areas_.emplace_back(size, std::make_unique<uint8_t[]>(size + kGuardBytes));
  std::memset(a.second.get(), fill, size);
  std::memset(a.second.get() + size, kGuard, kGuardBytes);
  return a.second.get();
}

void GuardedCall::Reset() {
  for (Output& o : outputs_) {
    std::memset(o.at, kStale, o.size);
    if (o.deref) StoreLe32(o.input, o.at);
  }
}

// For a 4-byte value in front of the result this gives 4 + 4 = 8; a row without reply fields gives
// 4.
uint32_t GuardedCall::ResultEnd() const {
  uint32_t at = 0;
  for (int i = 0; i < row_.replyCount && row_.reply[i].op != RepOp::kResult; ++i)
    at += static_cast<uint32_t>(ReplyFieldBytes(row_.reply[i]));
  return at + 4;
}

void GuardedCall::Check(uint32_t length, Result result, Result hostResult) const {
  for (const auto& [size, bytes] : areas_)
    EXPECT_EQ(Count(bytes.get() + size, bytes.get() + size + kGuardBytes, kGuard),
              static_cast<ptrdiff_t>(kGuardBytes))
        << "written past an area of " << size << " bytes";
  if (length < ResultEnd()) {
    EXPECT_EQ(result, kE_FAIL);
    for (const Output& o : outputs_) {
      // Reset() put the request's value here, so these bytes are not stale even when nothing was
      // written.
      if (o.deref) continue;
      EXPECT_EQ(Count(o.at, o.at + o.size, kStale), static_cast<ptrdiff_t>(o.size))
          << "argument " << int(o.field.arg) << " written without a result";
    }
    return;
  }
  EXPECT_EQ(result, hostResult);
  // Stays -1 until a count output is met. The wider type keeps a huge 32-bit count from looking
  // negative.
  int64_t counted = -1;
  for (const Output& o : outputs_) {
    SCOPED_TRACE("argument " + std::to_string(o.field.arg));
    const uint8_t* b = o.at;
    switch (o.field.op) {
      case RepOp::kValue: {
        const uint32_t v = LoadLe32(b);
        // All four host bytes or none: a value cut after its first byte must read 0, not 0x5A.
        EXPECT_TRUE(v == 0 || v == 0x5A5A5A5Au) << "0x" << std::hex << v;
        break;
      }
      case RepOp::kCount:
        counted = LoadLe32(b);
        EXPECT_LE(counted, kCount);
        break;
      case RepOp::kRecords: {
        ASSERT_GE(counted, 0) << "the count comes first";
        const size_t whole = static_cast<size_t>(counted) * o.field.size;
        EXPECT_EQ(Count(b, b + whole, kHostByte), static_cast<ptrdiff_t>(whole));
        EXPECT_EQ(Count(b + whole, b + o.size, kStale), static_cast<ptrdiff_t>(o.size - whole))
            << "records past the count are left alone";
        break;
      }
      case RepOp::kTextCut: {
        // Walks whole characters to the first zero pair. With room for three, a cut text stops at
        // b + 4; without a terminator the walk reaches b + 6 and the assertion fails.
        const uint8_t* end = b;
        while (end + 1 < b + o.size && (end[0] | end[1]) != 0) end += 2;
        ASSERT_LT(end + 1, b + o.size) << "the text is terminated inside its capacity";
        EXPECT_EQ(Count(b, end, kHostByte), end - b);
        break;
      }
      default:  // areas: what arrived, then zeros
        // A leftover 0xCC is neither of the two, so a byte that was not cleared shows up here.
        for (size_t i = 0; i < o.size; ++i)
          ASSERT_TRUE(b[i] == 0 || b[i] == kHostByte) << "byte " << i << " is " << int(b[i]);
        break;
    }
  }
}

}  // namespace td::test
