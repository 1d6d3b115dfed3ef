// The interpreter of the command rows on the library's side: builds a
// request payload from a row and the call's arguments, and stores a reply's
// fields into the caller's outputs. Pure functions over byte buffers.
#pragma once

#include <cstdint>

#include "connection/command_row.h"
#include "platform/types.h"

namespace td {

// The largest request or reply payload of a call in the shared buffers
// (call_buffers.h): each buffer holds 1 MiB.
constexpr uint32_t kLinkBufferSize = 1048576;

// The 32-bit values a request carried, by argument index, so that the reply
// can be bounded by what the call asked for ("the count it sent").
struct SentValues {
  uint32_t value[kMaxArgs + 1] = {};
};

// Writes the request payload of `row` (command word first) built from
// `args` into `out`. Returns kS_OK and sets *length, or kE_INVALIDARG —
// with nothing written — when `count` is not the row's argument count or
// the request does not fit in `capacity` bytes (a huge text, count or length).
Result EncodeRequest(const CommandRow& row, const uintptr_t* args, int count, uint8_t* out,
                     uint32_t capacity, uint32_t* length, SentValues* sent);

// The reply capacity the call passes for `row`, never above `limit`.
uint32_t ReplyCapacity(const CommandRow& row, const SentValues& sent, uint32_t limit);

// The same capacity before any limit (for a row whose buffer is allocated).
uint64_t ReplyCapacityWanted(const CommandRow& row, const SentValues& sent);

// Stores the fields of the reply `reply` (`length` bytes received) into the
// caller's outputs and returns the call's result. Reads no byte at or past
// `length`; what the reply does not cover is stored as zero (a value that
// did not arrive whole, the rest of a byte area or of a text's characters;
// a text that the reply cuts short ends there, terminated), so that no output
// keeps the caller's stale bytes; no output receives more than the capacity
// the request sent; a record count is clamped to the records stored, and a
// missing count stores 0 (records past the count are left as they were). A
// reply too short to hold its result writes nothing and returns kE_FAIL.
Result DecodeReply(const CommandRow& row, const uintptr_t* args, const SentValues& sent,
                   const uint8_t* reply, uint32_t length);

// Length of a zero-terminated UTF-16 text of at most `max` characters;
// false when no terminator lies within them. A null text has length 0.
bool BoundedTextLength(const tdchar* text, uint32_t max, uint32_t* length);

}  // namespace td
