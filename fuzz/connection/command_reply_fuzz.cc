// Input: a row selector, the counts the call sent, then a reply payload.
// Every output gets a heap block of exactly the size the call announced, so
// AddressSanitizer sees any write past it and any read past the reply.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "connection/commands.h"
#include "connection/marshal.h"
#include "tools/tdhost/wire.h"

namespace {

using namespace td;

// Counts stay small so that the outputs they size stay cheap.
constexpr uint32_t kCountMask = 0x3F;

uint64_t Count(const SentValues& sent, uint8_t k) {
  int32_t v = static_cast<int32_t>(sent.value[k]);
  return v < 0 ? 0 : static_cast<uint64_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kMaxArgs) return 0;
  const CommandRow& row = kCommandRows[data[0] % kCommandCount];
  SentValues sent;
  for (int k = 1; k <= kMaxArgs; ++k) {
    uint8_t b = data[k];
    // The top bit makes a negative count, which must ask for nothing.
    sent.value[k] = (b & 0x80) ? 0xFFFFFF00u | b : (b & kCountMask);
  }
  const uint8_t* payload = data + 1 + kMaxArgs;
  size_t length = size - 1 - kMaxArgs;

  // The size of every output by argument: the largest role it plays.
  size_t need[kMaxArgs + 1] = {};
  for (int i = 0; i < row.replyCount; ++i) {
    const RepField& f = row.reply[i];
    size_t n = 0;
    switch (f.op) {
      case RepOp::kValue:
      case RepOp::kCount:
        n = 4;
        break;
      case RepOp::kByte:
        n = 1;
        break;
      case RepOp::kBytes:
        n = f.size;
        break;
      case RepOp::kRecords:
      case RepOp::kTimes:
        n = Count(sent, f.count) * f.size;
        break;
      case RepOp::kCharsField:
      case RepOp::kTextPadded:
      case RepOp::kTextCut:
        n = Count(sent, f.count) * 2;
        break;
      default:
        break;
    }
    if (f.arg && n > need[f.arg]) need[f.arg] = n;
  }
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  uintptr_t args[kMaxArgs] = {};
  for (int k = 1; k <= kMaxArgs; ++k) {
    if (!need[k]) continue;
    blocks.emplace_back(new uint8_t[need[k]]);
    args[k - 1] = reinterpret_cast<uintptr_t>(blocks.back().get());
  }
  // The reply in a block of its own exact length.
  std::unique_ptr<uint8_t[]> reply(new uint8_t[length ? length : 1]);
  if (length) std::memcpy(reply.get(), payload, length);
  DecodeReply(row, args, sent, reply.get(), static_cast<uint32_t>(length));

  // The same bytes as a request reaching the simulator.
  tdhost::DecodedRequest request;
  std::string why;
  tdhost::DecodeRequest(row, reply.get(), static_cast<uint32_t>(length), &request, &why);
  return 0;
}
