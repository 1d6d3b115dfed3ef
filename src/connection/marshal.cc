#include "connection/marshal.h"

#include <algorithm>
#include <cstring>

namespace td {

namespace {

void Put32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t Get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

const void* Pointer(const uintptr_t* args, uint8_t k) {
  return reinterpret_cast<const void*>(args[k - 1]);
}

void* Output(const uintptr_t* args, uint8_t k) { return reinterpret_cast<void*>(args[k - 1]); }

uint32_t Low32(const uintptr_t* args, uint8_t k) { return static_cast<uint32_t>(args[k - 1]); }

// A count the request sent; a negative one asks for nothing.
uint64_t SentCount(const SentValues& sent, uint8_t k) {
  int32_t v = static_cast<int32_t>(sent.value[k]);
  return v < 0 ? 0 : static_cast<uint64_t>(v);
}

// A count as the request carries it: the argument's unsigned 32-bit value,
// so that a negative count is seen as the huge request it would build.
uint64_t RequestCount(const uintptr_t* args, uint8_t k) { return Low32(args, k); }

// Whether the count argument k of an array says it holds a record at all.
bool HasRecords(const uintptr_t* args, uint8_t k) {
  return static_cast<int32_t>(Low32(args, k)) > 0;
}

// Characters of a reply text at `at` before its terminator, within `avail` bytes.
uint32_t ReplyTextLength(const uint8_t* at, uint64_t avail) {
  uint64_t max = avail / 2;
  uint32_t n = 0;
  while (n < max && (at[2 * n] | at[2 * n + 1]) != 0) ++n;
  return n;
}

const RepField kResultOnly[] = {Res()};

// Fills the `size` bytes at `dst` from the `avail` bytes that arrived at
// `src`, and with zeros where the reply ends first.
void CopyOrZero(void* dst, uint64_t size, const uint8_t* src, uint64_t avail) {
  const uint64_t n = std::min(size, avail);
  auto* d = static_cast<uint8_t*>(dst);
  if (n) std::memcpy(d, src, n);
  if (size > n) std::memset(d + n, 0, size - n);
}

}  // namespace

bool BoundedTextLength(const tdchar* text, uint32_t max, uint32_t* length) {
  *length = 0;
  if (!text) return true;
  for (uint32_t n = 0; n <= max; ++n) {
    if (text[n] == 0) {
      *length = n;
      return true;
    }
  }
  return false;
}

Result EncodeRequest(const CommandRow& row, const uintptr_t* args, int count, uint8_t* out,
                     uint32_t capacity, uint32_t* length, SentValues* sent) {
  if (count != row.arity) return kE_INVALIDARG;
  // First the size, so that a request that does not fit is refused before a
  // byte of it is written (the caller's text or count may be anything).
  uint32_t textChars[kMaxFields] = {};
  uint64_t total = 4;
  for (int i = 0; i < row.requestCount; ++i) {
    const ReqField& f = row.request[i];
    switch (f.op) {
      case ReqOp::kText:
        if (!BoundedTextLength(static_cast<const tdchar*>(Pointer(args, f.arg)), capacity / 2,
                               &textChars[i]))
          return kE_INVALIDARG;
        total += 2ull * textChars[i] + 2 + 4;
        break;
      case ReqOp::kTextField:
        // The text and its terminator must fit in the field: a longer one
        // would run into the next field.
        if (!BoundedTextLength(static_cast<const tdchar*>(Pointer(args, f.arg)), f.size / 2 - 1,
                               &textChars[i]))
          return kE_INVALIDARG;
        total += f.size;
        break;
      case ReqOp::kRecTimes:
        total += static_cast<uint64_t>(f.size) * RequestCount(args, f.count);
        break;
      case ReqOp::kNumber:
        total += 4;
        break;
      default:
        total += f.size;
        break;
    }
    if (total > capacity) return kE_INVALIDARG;
  }
  if (total > capacity) return kE_INVALIDARG;

  *sent = SentValues{};
  uint8_t* at = out;
  Put32(at, row.code);
  at += 4;
  for (int i = 0; i < row.requestCount; ++i) {
    const ReqField& f = row.request[i];
    switch (f.op) {
      case ReqOp::kArg:
        sent->value[f.arg] = Low32(args, f.arg);
        Put32(at, sent->value[f.arg]);
        at += 4;
        break;
      case ReqOp::kByte:
        sent->value[f.arg] = Low32(args, f.arg) & 0xFF;
        Put32(at, sent->value[f.arg]);
        at += 4;
        break;
      case ReqOp::kDeref: {
        uint32_t v = 0;
        if (const void* p = Pointer(args, f.arg)) std::memcpy(&v, p, 4);
        sent->value[f.arg] = v;
        Put32(at, v);
        at += 4;
        break;
      }
      case ReqOp::kReserved:
        std::memset(at, 0, f.size);
        at += f.size;
        break;
      case ReqOp::kNumber:
        Put32(at, f.size);
        at += 4;
        break;
      case ReqOp::kRec:
      case ReqOp::kRecTimes: {
        // The field's size on the wire, and how much of it comes from the
        // caller: nothing when the count says there is no record.
        size_t field = f.op == ReqOp::kRec ? f.size : f.size * RequestCount(args, f.count);
        size_t read = f.op == ReqOp::kRec && f.count && !HasRecords(args, f.count) ? 0 : field;
        const void* p = Pointer(args, f.arg);
        if (!p) read = 0;
        if (read) std::memcpy(at, p, read);
        std::memset(at + read, 0, field - read);
        at += field;
        break;
      }
      case ReqOp::kLength:
        Put32(at, static_cast<uint32_t>(total));
        at += 4;
        break;
      case ReqOp::kText:
      case ReqOp::kTextField: {
        size_t bytes = 2u * textChars[i];
        if (bytes) std::memcpy(at, Pointer(args, f.arg), bytes);
        size_t field = f.op == ReqOp::kText ? bytes + 2 + 4 : f.size;
        std::memset(at + bytes, 0, field - bytes);
        at += field;
        break;
      }
    }
  }
  *length = static_cast<uint32_t>(total);
  return kS_OK;
}

uint64_t ReplyCapacityWanted(const CommandRow& row, const SentValues& sent) {
  const Capacity& c = row.capacity;
  if (c.mult == 0 && c.add == 0) return kLinkBufferSize;
  uint64_t n = c.mult ? SentCount(sent, c.count) : 0;
  return c.add + c.mult * n;
}

uint32_t ReplyCapacity(const CommandRow& row, const SentValues& sent, uint32_t limit) {
  // The capacities of 164 and 172 grow with the caller's count; the reply
  // still lands in a buffer of `limit` bytes, so they never exceed it.
  return static_cast<uint32_t>(std::min<uint64_t>(ReplyCapacityWanted(row, sent), limit));
}

Result DecodeReply(const CommandRow& row, const uintptr_t* args, const SentValues& sent,
                   const uint8_t* reply, uint32_t length) {
  const RepField* fields = row.replyCount ? row.reply : kResultOnly;
  int fieldCount = row.replyCount ? row.replyCount : 1;

  // The fields in front of the result have fixed sizes.
  uint64_t resultAt = 0;
  for (int i = 0; i < fieldCount && fields[i].op != RepOp::kResult; ++i) resultAt += fields[i].size;
  if (length < resultAt + 4) return kE_FAIL;
  Result result = static_cast<Result>(Get32(reply + resultAt));

  uint64_t at = 0;
  int64_t count = 0;
  void* countOut = nullptr;
  for (int i = 0; i < fieldCount; ++i) {
    const RepField& f = fields[i];
    uint64_t avail = at < length ? length - at : 0;
    const uint8_t* src = reply + std::min<uint64_t>(at, length);
    void* dst = f.arg ? Output(args, f.arg) : nullptr;
    switch (f.op) {
      case RepOp::kResult:
      case RepOp::kSkip:
        at += f.size;
        break;
      case RepOp::kValue:
        if (dst) CopyOrZero(dst, 4, src, avail >= 4 ? 4 : 0);
        at += 4;
        break;
      case RepOp::kByte:
        if (dst) *static_cast<uint8_t*>(dst) = avail >= 4 ? src[0] : 0;
        at += 4;
        break;
      case RepOp::kBytes:
        if (dst) CopyOrZero(dst, f.size, src, avail);
        at += f.size;
        break;
      case RepOp::kCount:
        // Stored with the records, once it is known how many were stored; a
        // count that did not arrive counts none.
        count = avail >= 4 ? static_cast<int32_t>(Get32(src)) : 0;
        countOut = dst;
        at += 4;
        break;
      case RepOp::kRecords: {
        // A host's count is bounded by the capacity the call sent and by the
        // records that actually arrived; the count output tells the caller
        // how many were stored, and the host's result is returned as it came.
        uint64_t n = count < 0 ? 0 : static_cast<uint64_t>(count);
        n = std::min(n, SentCount(sent, f.count));
        n = std::min(n, avail / f.size);
        if (dst && n) std::memcpy(dst, src, n * f.size);
        if (countOut) {
          int32_t stored = static_cast<int32_t>(n);
          std::memcpy(countOut, &stored, 4);
        }
        at += n * f.size;
        break;
      }
      case RepOp::kTimes: {
        uint64_t want = SentCount(sent, f.count) * f.size;
        if (dst) CopyOrZero(dst, want, src, avail);
        at += want;
        break;
      }
      case RepOp::kCharsField: {
        // The field's size bounds the copy whatever the caller asked for.
        uint64_t want = std::min<uint64_t>(SentCount(sent, f.count), f.size / 2) * 2;
        if (dst) CopyOrZero(dst, want, src, avail);
        at += f.size;
        break;
      }
      case RepOp::kTextPadded: {
        uint64_t cap = SentCount(sent, f.count);
        uint64_t n = std::min<uint64_t>(ReplyTextLength(src, avail), cap);
        if (dst && cap) {
          auto* d = static_cast<uint8_t*>(dst);
          std::memcpy(d, src, n * 2);
          std::memset(d + n * 2, 0, (cap - n) * 2);
        }
        at = length;
        break;
      }
      case RepOp::kTextCut: {
        uint64_t cap = SentCount(sent, f.count);
        uint64_t n = ReplyTextLength(src, avail);
        uint64_t m = std::min(n + 1, cap);
        if (dst && m) {
          auto* d = static_cast<uint8_t*>(dst);
          std::memcpy(d, src, (m - 1) * 2);
          d[(m - 1) * 2] = 0;
          d[(m - 1) * 2 + 1] = 0;
        }
        at = length;
        break;
      }
    }
  }
  return result;
}

}  // namespace td
