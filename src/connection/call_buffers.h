// The request and reply buffers of remote calls, shared by every connection
// object of the process: a call takes a pair for as long as it runs and gives
// it back, so the memory follows the calls in progress rather than the
// connection objects (a thousand handles called from a few threads hold a few
// pairs, not a thousand). Each buffer keeps its full capacity, and memory is
// touched only as far as a request or reply reaches into it.
#pragma once

#include <cstdint>

#include "connection/marshal.h"

namespace td {

struct CallBuffers {
  uint8_t request[kLinkBufferSize];
  uint8_t reply[kLinkBufferSize];
};

// How many free pairs the process keeps for the next calls; a pair given back
// while all are taken is freed. Enough for the calls that run at once in a
// busy application; more concurrent calls still work, each allocating a pair.
constexpr int kKeptCallBuffers = 16;

// A pair of buffers for the life of the guard; null (ok() false) when no
// memory could be had.
class HeldCallBuffers {
 public:
  HeldCallBuffers();
  ~HeldCallBuffers();
  HeldCallBuffers(const HeldCallBuffers&) = delete;
  HeldCallBuffers& operator=(const HeldCallBuffers&) = delete;
  bool ok() const { return buffers_ != nullptr; }
  uint8_t* request() { return buffers_->request; }
  uint8_t* reply() { return buffers_->reply; }

 private:
  CallBuffers* buffers_;
};

}  // namespace td
