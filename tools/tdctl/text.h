// Texts between the command line's UTF-8 and the library's UTF-16 (TDCHAR),
// converted by the platform (td::platform::Utf8ToWide and WideToUtf8).
#pragma once

#include <cstddef>
#include <string>

#include "platform/text.h"
#include "tdapi/tdapi.h"

namespace tdctl {

using tdtext = td::tdstring;

// The UTF-8 form of the text at `in`, read up to its terminator but never
// beyond `limit` units.
inline std::string TerminatedToUtf8(const TDCHAR* in, size_t limit) {
  size_t n = 0;
  while (n < limit && in[n] != 0) ++n;
  return td::platform::WideToUtf8(in, n);
}

}  // namespace tdctl
