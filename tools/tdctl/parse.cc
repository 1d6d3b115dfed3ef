#include "tools/tdctl/parse.h"

#include "tools/common/numbers.h"

namespace tdctl {

using tdtool::HasHexPrefix;
using tdtool::HexDigit;

bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // Above every range asked for.
  constexpr uint64_t kCeiling = uint64_t{1} << 40;
  uint64_t magnitude = 0;
  if (!tdtool::ParseDigits(text, at, kCeiling, &magnitude)) return false;
  const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// Empty text gives true and no bytes. On false, `bytes` may hold the pairs read before the bad
// one.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  size_t at = HasHexPrefix(text, 0) ? 2 : 0;
  while (at < text.size()) {
    // A colon may stand between bytes, as in 01:02. At the start or the end it falls through to
    // the pair test, which refuses it.
    if (text[at] == ':' && !bytes->empty() && at + 1 < text.size()) {
      ++at;
      continue;
    }
    if (at + 1 >= text.size()) return false;
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<uint8_t>(high * 16 + low));
    at += 2;
  }
  return true;
}

bool IsHostAddress(const std::string& host) {
  if (host == "localhost") return true;
  int parts = 0;
  size_t at = 0;
  while (parts < 4) {
    size_t digits = 0;
    int value = 0;
    // Stopping at three digits keeps the value at 999 or less. In 1921.1.1.1 it stops after 192,
    // finds a 1 where the dot must be, and the address is refused.
    while (at < host.size() && host[at] >= '0' && host[at] <= '9' && digits < 3) {
      value = value * 10 + (host[at] - '0');
      ++at, ++digits;
    }
    if (digits == 0 || value > 255) return false;
    ++parts;
    if (parts < 4) {
      if (at >= host.size() || host[at] != '.') return false;
      ++at;
    }
  }
  // Anything after the fourth number, as in 1.2.3.4.5, makes it no address.
  return at == host.size();
}

}  // namespace tdctl
