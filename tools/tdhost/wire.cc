#include "tools/tdhost/wire.h"

#include <algorithm>
#include <cstring>

namespace tdhost {

using td::RepOp;
using td::ReqOp;

namespace {

// Assembled byte by byte, so `at` needs no alignment; the caller must have checked that four bytes
// are there.
uint32_t Get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// `bytes` cut or zero-padded to exactly `size` bytes.
void PutExactly(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes, uint64_t size) {
  // With size 8, 5 bytes are followed by 3 zeros, while 10 bytes lose their last 2.
  uint64_t n = std::min<uint64_t>(bytes.size(), size);
  out.insert(out.end(), bytes.begin(), bytes.begin() + n);
  out.insert(out.end(), size - n, 0);
}

// Reads a terminated UTF-16 text at `at`, no further than `end`.
bool ReadText(const uint8_t* p, uint64_t at, uint64_t end, std::u16string* text, uint64_t* next) {
  text->clear();
  // Steps by whole UTF-16 units, so an odd byte left before `end` is not read; `next` is set only
  // when a terminator is found.
  for (uint64_t i = at; i + 2 <= end; i += 2) {
    char16_t c = static_cast<char16_t>(p[i] | p[i + 1] << 8);
    if (c == 0) {
      *next = i + 2;
      return true;
    }
    text->push_back(c);
  }
  return false;
}

}  // namespace

td::SentValues DecodedRequest::Sent() const {
  td::SentValues s;
  for (int k = 0; k <= kMaxArgs; ++k) s.value[k] = value[k];
  return s;
}

std::vector<uint8_t> TextBytes(const std::u16string& text, bool terminate) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminate) out.insert(out.end(), 2, 0);
  return out;
}

bool DecodeRequest(const td::CommandRow& row, const uint8_t* p, uint32_t length,
                   DecodedRequest* out, std::string* why) {
  *out = DecodedRequest{};
  out->length = length;
  if (length < 4 || Get32(p) != row.code) {
    *why = "command word is not the frame's command";
    return false;
  }
  out->code = row.code;
  uint64_t at = 4;
  uint32_t declared = 0;
  bool hasLength = false;
  for (int i = 0; i < row.requestCount; ++i) {
    const td::ReqField& f = row.request[i];
    uint64_t need = f.op == ReqOp::kText       ? 0
                    : f.op == ReqOp::kRecTimes ? static_cast<uint64_t>(f.size) * out->value[f.count]
                                               : (f.op == ReqOp::kNumber ? 4 : f.size);
    if (at + need > length) {
      *why = "request shorter than its fields";
      return false;
    }
    switch (f.op) {
      case ReqOp::kArg:
      case ReqOp::kDeref:
        out->value[f.arg] = Get32(p + at);
        break;
      case ReqOp::kByte:
        out->value[f.arg] = p[at];
        if (p[at + 1] | p[at + 2] | p[at + 3]) {
          *why = "bytes behind a low byte are not zero";
          return false;
        }
        break;
      case ReqOp::kReserved:
        for (uint64_t j = 0; j < f.size; ++j)
          if (p[at + j]) {
            *why = "reserved bytes are not zero";
            return false;
          }
        break;
      case ReqOp::kNumber:
        if (Get32(p + at) != f.size) {
          *why = "fixed number differs";
          return false;
        }
        break;
      case ReqOp::kLength:
        declared = Get32(p + at);
        hasLength = true;
        break;
      case ReqOp::kRec:
      case ReqOp::kRecTimes:
        out->data[f.arg].assign(p + at, p + at + need);
        break;
      case ReqOp::kTextField: {
        uint64_t next;
        if (!ReadText(p, at, at + f.size, &out->text[f.arg], &next)) {
          *why = "text field without terminator";
          return false;
        }
        for (uint64_t j = next; j < at + f.size; ++j)
          if (p[j]) {
            *why = "text field not zero behind its text";
            return false;
          }
        out->data[f.arg] = TextBytes(out->text[f.arg], true);
        break;
      }
      case ReqOp::kText: {
        uint64_t next;
        if (!ReadText(p, at, length, &out->text[f.arg], &next) || next + 4 > length ||
            Get32(p + next) != 0) {
          *why = "text without terminator and reserved word";
          return false;
        }
        out->data[f.arg] = TextBytes(out->text[f.arg], true);
        need = next + 4 - at;
        break;
      }
    }
    at += need;
  }
  if (at != length) {
    *why = "request longer than its fields";
    return false;
  }
  if (hasLength && declared != length) {
    *why = "L is not the request length";
    return false;
  }
  return true;
}

std::vector<uint8_t> EncodeReply(const td::CommandRow& row, const DecodedRequest& request,
                                 const ReplyPlan& plan) {
  std::vector<uint8_t> out;
  // A row without reply fields is answered by the bare four-byte result.
  if (row.replyCount == 0) {
    Put32(out, static_cast<uint32_t>(plan.result));
    return out;
  }
  for (int i = 0; i < row.replyCount; ++i) {
    const td::RepField& f = row.reply[i];
    switch (f.op) {
      case RepOp::kResult:
        Put32(out, static_cast<uint32_t>(plan.result));
        break;
      case RepOp::kValue:
        Put32(out, static_cast<uint32_t>(plan.value[f.arg]));
        break;
      case RepOp::kByte:
        // The low byte goes out in a full word: -1 becomes FF 00 00 00.
        Put32(out, static_cast<uint32_t>(plan.value[f.arg]) & 0xFF);
        break;
      case RepOp::kSkip:
        out.insert(out.end(), f.size, kFiller);
        break;
      case RepOp::kBytes:
        PutExactly(out, plan.bytes[f.arg], f.size);
        break;
      case RepOp::kCount:
        // Sent as planned, without comparing it to the records in `bytes`, so a plan can announce
        // a different number than it carries.
        Put32(out, plan.count[f.arg]);
        break;
      case RepOp::kRecords:
        out.insert(out.end(), plan.bytes[f.arg].begin(), plan.bytes[f.arg].end());
        break;
      case RepOp::kTimes:
        // Sized by the request's count, not the plan's: 3 with a size of 16 gives 48 bytes, a
        // negative count none.
        PutExactly(out, plan.bytes[f.arg], SentCount(request, f.count) * f.size);
        break;
      case RepOp::kCharsField:
        PutExactly(out, plan.bytes[f.arg], f.size);
        break;
      case RepOp::kTextPadded:
      case RepOp::kTextCut:
        // Neither padded nor cut here; the plan must already hold the exact bytes to send.
        out.insert(out.end(), plan.bytes[f.arg].begin(), plan.bytes[f.arg].end());
        break;
    }
  }
  return out;
}

uint64_t SentCount(const DecodedRequest& r, uint8_t k) {
  // Read as signed, so 0xFFFFFFFF is -1 and yields 0 rather than a huge size.
  const int32_t v = static_cast<int32_t>(r.value[k]);
  return v < 0 ? 0 : static_cast<uint64_t>(v);
}

}  // namespace tdhost
