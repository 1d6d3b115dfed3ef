// A caller's text buffer with a guard region behind it, for checking that a
// text output stays inside the capacity it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace td::test {

constexpr tdchar kGuardChar = 0x7E7E;  // never a character the tests write
constexpr int kGuardChars = 16;
constexpr tdchar kUntouched = 0x5A5A;  // fills the buffer before the call

// An ASCII text as a UTF-16 string.
inline tdstring Utf16(const std::string& ascii) { return tdstring(ascii.begin(), ascii.end()); }

class GuardedText {
 public:
  explicit GuardedText(int32_t cap)
      : cap_(cap), storage_(static_cast<size_t>(cap > 0 ? cap : 0) + kGuardChars, kUntouched) {
    for (int i = 0; i < kGuardChars; ++i) storage_[storage_.size() - 1 - i] = kGuardChar;
  }
  tdchar* data() { return storage_.data(); }
  int32_t cap() const { return cap_; }
  // The zero-terminated text at the start of the buffer.
  tdstring text() const { return tdstring(storage_.data()); }
  tdchar at(int32_t i) const { return storage_[static_cast<size_t>(i)]; }
  bool guardIntact() const {
    for (int i = 0; i < kGuardChars; ++i)
      if (storage_[storage_.size() - 1 - i] != kGuardChar) return false;
    return true;
  }
  // Nothing was written anywhere, guard included.
  bool untouched() const {
    for (size_t i = 0; i + kGuardChars < storage_.size(); ++i)
      if (storage_[i] != kUntouched) return false;
    return guardIntact();
  }

 private:
  int32_t cap_;
  std::vector<tdchar> storage_;
};

}  // namespace td::test
