// The reader and writer objects the extension hands out (slots 42 to 45 of
// its interface), and what their members answer on failure.
#pragma once

#include <cstdint>
#include <new>

#include "tdapi/tdapi_extension.h"

namespace tduser {

// A file that does not exist (the system's "file not found" as a result).
constexpr int32_t kFileNotFound = static_cast<int32_t>(0x80070002u);

// A new reader or writer object, or null when there is no memory or no XML
// library for it. `option` bit 0: the writer indents from the start.
IUserXmlReader* NewReader();
IUserXmlWriter* NewWriter(uint32_t option);
void DeleteReader(IUserXmlReader* reader);
void DeleteWriter(IUserXmlWriter* writer);

// Runs `body`, which must not let an exception cross the interface: one
// that escapes it gives `failed` (out of memory, mostly).
template <class R, class F>
R Guarded(R failed, F body) noexcept {
  try {
    return body();
  } catch (...) {
    return failed;
  }
}

template <class F>
void Guarded(F body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace tduser
