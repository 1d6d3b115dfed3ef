/*
 * One buffer, filled by one receive and drained by Take from begin_ to end_. Space withholds it
 * until it is drained, so a refill cannot overwrite bytes still held.
 */
#include "transport/read_ahead.h"

#include <cstring>
#include <new>

namespace td {

uint32_t ReadAhead::Take(void* out, uint32_t size) {
  const uint32_t n = size < Held() ? size : Held();
  if (n == 0) return 0;
  std::memcpy(out, data_.get() + begin_, n);
  begin_ += n;
  if (begin_ == end_) Clear();
  return n;
}

unsigned char* ReadAhead::Space() {
  if (Held() != 0) return nullptr;
  if (!data_) data_.reset(new (std::nothrow) unsigned char[kReadAheadBytes]);
  return data_.get();
}

void ReadAhead::Filled(uint32_t count) {
  begin_ = 0;
  end_ = count < kReadAheadBytes ? count : kReadAheadBytes;
}

}  // namespace td
