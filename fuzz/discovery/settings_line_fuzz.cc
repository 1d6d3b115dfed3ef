// Feeds arbitrary lines, cut into pieces as the reader's 128-byte buffer
// cuts them, into the settings' line handling and checks the fields after
// every piece: each stays terminated inside its size, a field marked too
// long is empty, and nothing is read or written outside the piece and the
// settings (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "discovery/settings.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Terminated(const char* field, size_t size) {
  return std::memchr(field, '\0', size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  td::Settings s;
  size_t at = 0;
  while (at < size) {
    // One piece as the reader's fgets makes it: up to 127 bytes, ending at a
    // line break, never holding a zero byte before its end.
    char piece[td::kSettingsLineSize];
    size_t n = 0;
    while (at < size && n < td::kSettingsLineSize - 1) {
      const char c = static_cast<char>(data[at++]);
      piece[n++] = c;
      if (c == '\n') break;
    }
    piece[n] = '\0';
    td::ApplySettingsLine(piece, &s);
    Check(Terminated(s.serverIP, sizeof s.serverIP));
    Check(Terminated(s.serialNo, sizeof s.serialNo));
    Check(!s.serverIPTooLong || s.serverIP[0] == '\0');
    Check(!s.serialNoTooLong || s.serialNo[0] == '\0');
  }
  return 0;
}
