// _UNCC: holds the address of a caller's UTF-16 text for one call and hands
// out that text, or an empty text of its own when the address is null. It
// owns nothing and releases nothing.
#pragma once

#include "platform/types.h"

namespace td {

class _UNCC {
 public:
  explicit _UNCC(const tdchar* text) : text_(text) {}
  virtual ~_UNCC() = default;
  _UNCC(const _UNCC&) = delete;
  _UNCC& operator=(const _UNCC&) = delete;

  // The caller's text, or the empty text when none was given.
  const tdchar* text() const { return text_ ? text_ : &empty_; }

 private:
  const tdchar* text_;
  tdchar empty_ = 0;
};

}  // namespace td
