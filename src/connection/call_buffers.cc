#include "connection/call_buffers.h"

#include <atomic>
#include <new>

namespace td {

namespace {

// The kept pairs: a taker empties a slot, a giver fills an empty one. Slot 0
// is tried first, so a single calling thread reuses one pair, which stays in
// the caches.
std::atomic<CallBuffers*> gKept[kKeptCallBuffers];
// Set when the library's statics go: a pair given back after that (a call
// that the unload's own steps end later) is freed instead of kept.
std::atomic<bool> gReleased{false};

CallBuffers* TakeKept() {
  for (auto& slot : gKept) {
    if (slot.load(std::memory_order_relaxed) == nullptr) continue;
    if (CallBuffers* b = slot.exchange(nullptr, std::memory_order_acquire)) return b;
  }
  return nullptr;
}

void GiveBack(CallBuffers* b) {
  if (!gReleased.load()) {
    for (auto& slot : gKept) {
      CallBuffers* empty = nullptr;
      if (!slot.compare_exchange_strong(empty, b)) continue;
      // Kept. A release that ran meanwhile may have missed the slot: then
      // whatever it holds now (this pair, or another giver's that came
      // after the release had freed this one) is freed here; its own giver
      // finds the slot empty.
      if (gReleased.load()) delete slot.exchange(nullptr);
      return;
    }
  }
  delete b;
}

// Frees the kept pairs when the library goes (its static teardown), which
// may come before the unload's own steps end the last call.
struct KeptRelease {
  ~KeptRelease() {
    gReleased.store(true);
    for (auto& slot : gKept) delete slot.exchange(nullptr, std::memory_order_acquire);
  }
} gKeptRelease;

}  // namespace

HeldCallBuffers::HeldCallBuffers() : buffers_(TakeKept()) {
  // Left uninitialised: a call writes its request before it sends it and
  // reads of a reply only what was received.
  if (!buffers_) buffers_ = new (std::nothrow) CallBuffers;
}

HeldCallBuffers::~HeldCallBuffers() {
  if (buffers_) GiveBack(buffers_);
}

}  // namespace td
