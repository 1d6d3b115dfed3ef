// Bytes an endpoint has taken off its socket ahead of its reader: one
// receive asks for everything that has arrived, so a small frame (header,
// payload and trailer), and whatever frames follow it, costs one system call
// instead of one per piece. Every read of the endpoint takes these bytes
// first, in order, so nothing is reordered or lost; closing the endpoint
// forgets them with the connection.
#pragma once

#include <cstdint>
#include <memory>

namespace td {

// How many bytes one receive asks for ahead of the reader: room for a small
// reply with the interim frames and replies that came with it. A read at
// least this large goes straight into the reader's own buffer instead, so a
// large payload is never copied twice.
constexpr uint32_t kReadAheadBytes = 16384;

class ReadAhead {
 public:
  // Bytes held and not yet taken.
  uint32_t Held() const { return end_ - begin_; }
  // Moves up to `size` held bytes to `out`, oldest first; how many it moved.
  uint32_t Take(void* out, uint32_t size);
  // The space to receive into, kReadAheadBytes long, while nothing is held;
  // null when something is held or the space cannot be allocated (the
  // reader then receives into its own buffer). Allocated once, on first use.
  unsigned char* Space();
  // `count` bytes were received into Space() and are now held.
  void Filled(uint32_t count);
  // Forgets every held byte (the space is kept for the next connection).
  void Clear() { begin_ = end_ = 0; }

 private:
  std::unique_ptr<unsigned char[]> data_;
  uint32_t begin_ = 0;
  uint32_t end_ = 0;
};

}  // namespace td
