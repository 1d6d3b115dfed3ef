// The notation of the command table: one row per command code, describing
// the request payload behind the command word and the reply payload, field by
// field, in the order the fields travel. The marshalling interpreter
// (marshal.h) and the host simulator both read these rows.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td {

// Request fields. "k" is the 1-based argument index of the calling function.
enum class ReqOp : uint8_t {
  kArg,        // ak's 32-bit value
  kByte,       // ak's low byte, then 3 reserved bytes
  kDeref,      // the 32-bit integer at the address ak
  kReserved,   // `size` zero bytes
  kNumber,     // the constant `size` as a 32-bit integer
  kRec,        // `size` bytes at the address ak; with a count, the first of
               // a(count) records there, or `size` zero bytes when a(count) <= 0
  kRecTimes,   // size × a(count) bytes at the address ak
  kLength,     // L: the whole request length as a 32-bit integer
  kText,       // ak's UTF-16 text, its terminator, then 4 reserved bytes
  kTextField,  // ak's text with terminator in a zeroed field of `size` bytes
};

// Reply fields.
enum class RepOp : uint8_t {
  kResult,      // the call's 32-bit result
  kValue,       // a 32-bit value → *ak
  kByte,        // a 32-bit word whose low byte → *(u8*)ak
  kSkip,        // `size` bytes nobody reads
  kBytes,       // `size` bytes → ak
  kCount,       // a 32-bit count n → *ak (stored once the records are known)
  kRecords,     // n records of `size` bytes → ak, at most a(count) of them
  kTimes,       // a(count) × `size` bytes → ak
  kCharsField,  // a field of `size` bytes; a(count) characters of it → ak
  kTextPadded,  // a text → ak: exactly a(count) characters, zero-filled
  kTextCut,     // a text → ak: at most a(count) characters with terminator
};

struct ReqField {
  ReqOp op = ReqOp::kReserved;
  uint8_t arg = 0;
  uint8_t count = 0;  // argument index of a count (kRecTimes, kRec of an array)
  uint32_t size = 0;
};

struct RepField {
  RepOp op = RepOp::kSkip;
  uint8_t arg = 0;
  uint8_t count = 0;  // argument index whose sent value bounds the field
  uint32_t size = 0;
};

// Where request and reply are marshalled.
enum class Buffers : uint8_t {
  kShared,      // the connection object's two buffers, under callLock
  kOwnReply,    // a reply buffer allocated for the call (command 2)
  kResultOnly,  // the reply is one 32-bit integer of the call (170, 171)
};

// Reply capacity: `add` + `mult` × (the value sent for argument `count`);
// mult 0 with add 0 means the full reply buffer.
struct Capacity {
  uint8_t count = 0;
  uint32_t mult = 0;
  uint32_t add = 0;
};

// Rows have at most this many fields on either side (command 102 has 7
// request fields, command 79 five reply fields).
constexpr int kMaxFields = 8;
// Arguments of the longest calling function (command 102 has six).
constexpr int kMaxArgs = 8;

struct CommandRow {
  uint16_t code = 0;
  uint8_t arity = 0;
  uint8_t requestCount = 0;
  uint8_t replyCount = 0;
  Buffers buffers = Buffers::kShared;
  Capacity capacity{};
  Result transportFailure = kE_FAIL;
  ReqField request[kMaxFields]{};
  RepField reply[kMaxFields]{};

  // The request fields behind the command word.
  template <class... F>
  constexpr CommandRow Send(F... f) const {
    CommandRow r = *this;
    ((r.request[r.requestCount++] = f, r.Uses(f.arg), r.Uses(f.count)), ...);
    return r;
  }
  // The reply fields behind the result word.
  template <class... F>
  constexpr CommandRow Reply(F... f) const {
    return ReplyAt(RepField{RepOp::kResult, 0, 0, 4}, f...);
  }
  // The reply fields with the result where the row places it.
  template <class... F>
  constexpr CommandRow ReplyAt(F... f) const {
    CommandRow r = *this;
    ((r.reply[r.replyCount++] = f, r.Uses(f.arg), r.Uses(f.count)), ...);
    return r;
  }
  constexpr CommandRow ReplyCapacity(uint8_t count, uint32_t mult, uint32_t add) const {
    CommandRow r = *this;
    r.capacity = Capacity{count, mult, add};
    return r;
  }
  constexpr CommandRow Own(Buffers b) const {
    CommandRow r = *this;
    r.buffers = b;
    return r;
  }
  constexpr CommandRow OnTransportFailure(Result result) const {
    CommandRow r = *this;
    r.transportFailure = result;
    return r;
  }
  constexpr bool HasReply() const { return replyCount > 0; }

 private:
  constexpr void Uses(uint8_t k) {
    if (k > arity) arity = k;
  }
};

// Row builders, named after the table's notation.
constexpr CommandRow C(uint16_t code) {
  CommandRow r;
  r.code = code;
  return r;
}

// Request: a2 · a4 (u8) · *a1 · reserved · 22 · rec(a2, S) · the first record
// of the a3 at a2 · rec(a2, S × a3) · L · text(a1).
constexpr ReqField A(uint8_t k) { return {ReqOp::kArg, k, 0, 4}; }
constexpr ReqField U8(uint8_t k) { return {ReqOp::kByte, k, 0, 4}; }
constexpr ReqField Deref(uint8_t k) { return {ReqOp::kDeref, k, 0, 4}; }
constexpr ReqField Rsv(uint32_t bytes = 4) { return {ReqOp::kReserved, 0, 0, bytes}; }
constexpr ReqField Num(uint32_t value) { return {ReqOp::kNumber, 0, 0, value}; }
constexpr ReqField Rec(uint8_t k, uint32_t size) { return {ReqOp::kRec, k, 0, size}; }
constexpr ReqField FirstRec(uint8_t k, uint32_t size, uint8_t count) {
  return {ReqOp::kRec, k, count, size};
}
constexpr ReqField RecTimes(uint8_t k, uint32_t size, uint8_t count) {
  return {ReqOp::kRecTimes, k, count, size};
}
constexpr ReqField L() { return {ReqOp::kLength, 0, 0, 4}; }
constexpr ReqField Text(uint8_t k) { return {ReqOp::kText, k, 0, 0}; }
constexpr ReqField TextField(uint8_t k, uint32_t bytes) { return {ReqOp::kTextField, k, 0, bytes}; }

// Reply: result · v → *a2 · b (u8) → *a2 · reserved · S bytes → a2 ·
// n → *a4 · n × S bytes → a2 (at most a3) · a2 × S bytes → a1 · texts.
constexpr RepField Res() { return {RepOp::kResult, 0, 0, 4}; }
constexpr RepField V(uint8_t k) { return {RepOp::kValue, k, 0, 4}; }
constexpr RepField B(uint8_t k) { return {RepOp::kByte, k, 0, 4}; }
constexpr RepField Skip(uint32_t bytes = 4) { return {RepOp::kSkip, 0, 0, bytes}; }
constexpr RepField Bytes(uint8_t k, uint32_t size) { return {RepOp::kBytes, k, 0, size}; }
constexpr RepField N(uint8_t k) { return {RepOp::kCount, k, 0, 4}; }
constexpr RepField Recs(uint8_t k, uint32_t size, uint8_t atMost) {
  return {RepOp::kRecords, k, atMost, size};
}
constexpr RepField Times(uint8_t k, uint32_t size, uint8_t count) {
  return {RepOp::kTimes, k, count, size};
}
constexpr RepField Chars(uint8_t k, uint8_t count) { return Times(k, 2, count); }
constexpr RepField CharsField(uint8_t k, uint8_t count, uint32_t bytes) {
  return {RepOp::kCharsField, k, count, bytes};
}
constexpr RepField TextPadded(uint8_t k, uint8_t count) {
  return {RepOp::kTextPadded, k, count, 0};
}
constexpr RepField TextCut(uint8_t k, uint8_t count) { return {RepOp::kTextCut, k, count, 0}; }

}  // namespace td
