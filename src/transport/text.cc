/*
 * Both directions convert one unit at a time up to the terminating zero. Bytes are read as
 * unsigned char, so 0xE9 becomes 0x00E9 and not a sign-extended 0xFFE9.
 */
#include "transport/text.h"

namespace td {

tdstring AsciiToText(const char* ascii) { return NarrowToWide(ascii); }

tdstring NarrowToWide(const char* text) {
  tdstring out;
  if (!text) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    out.push_back(static_cast<tdchar>(*p));
  return out;
}

std::string WideToNarrow(const tdchar* text) {
  std::string out;
  if (!text) return out;
  for (const tdchar* p = text; *p; ++p) {
    auto c = static_cast<uint32_t>(*p);
    out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  }
  return out;
}

}  // namespace td
