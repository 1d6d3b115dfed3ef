// The host's side of the command rows: reads a request payload field by
// field and lays out a reply payload as the row gives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "connection/command_row.h"
#include "connection/marshal.h"

namespace tdhost {

using td::kMaxArgs;

// What a request carried, by argument index of the calling function.
struct DecodedRequest {
  uint16_t code = 0;
  uint32_t length = 0;
  uint32_t value[kMaxArgs + 1] = {};        // a value, a low byte or *aK
  std::vector<uint8_t> data[kMaxArgs + 1];  // a record's bytes or a text's UTF-16 bytes
  std::u16string text[kMaxArgs + 1];        // a text, without terminator
  td::SentValues Sent() const;
};

// Decodes `payload` by `row`; false (with `why`) when the payload does not
// have the row's layout: another command word, a wrong length, an L that is
// not the length, a text without its terminator.
bool DecodeRequest(const td::CommandRow& row, const uint8_t* payload, uint32_t length,
                   DecodedRequest* out, std::string* why);

// The outputs of one answer, by argument index.
struct ReplyPlan {
  int32_t result = 0;
  int32_t value[kMaxArgs + 1] = {};          // v → *aK, b (u8) → *aK
  uint32_t count[kMaxArgs + 1] = {};         // n → *aK
  std::vector<uint8_t> bytes[kMaxArgs + 1];  // S bytes, records, characters → aK
};

// Bytes that a reply carries where nobody reads (reserved words, the words
// in front of a result at offset 8): never zero, so a misplaced read shows.
constexpr uint8_t kFiller = 0xA5;

// Lays out the reply of `row` to `request` from `plan`: every byte area
// exactly as long as the row says (padded with zeros or cut), records as
// many as plan.bytes holds.
std::vector<uint8_t> EncodeReply(const td::CommandRow& row, const DecodedRequest& request,
                                 const ReplyPlan& plan);

// The count a request sent in its value `k`, for sizing what the reply
// carries: a negative count is 0.
uint64_t SentCount(const DecodedRequest& r, uint8_t k);

// UTF-16 bytes of `text`, with a terminator when `terminate`.
std::vector<uint8_t> TextBytes(const std::u16string& text, bool terminate);

}  // namespace tdhost
