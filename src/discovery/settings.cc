#include "discovery/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"

namespace td {

namespace {

constexpr char kTransferModeTag[] = "<TransferMode>";
constexpr char kServerIPTag[] = "<ServerIP>";
constexpr char kTimeOutTag[] = "<TimeOut>";
constexpr char kSerialNoTag[] = "<SerialNo>";
constexpr char kFileName[] = "VarizeSettings.xml";
constexpr char kFirstFolder[] = "\\TDRes\\Common\\";
constexpr char kSecondFolder[] = "\\StdMMIRes\\Common\\";
// The file is read in chunks of this many bytes.
constexpr size_t kSettingsChunkBytes = 4096;

// The value of a line: after the first ">" up to the next "<" (which becomes
// the terminator), else to the end of the line; empty without ">".
char* LineValue(char* line) {
  char* open = std::strchr(line, '>');
  if (!open) return line + std::strlen(line);
  char* value = open + 1;
  if (char* close = std::strchr(value, '<')) *close = '\0';
  return value;
}

// Copies `value` into a field of `size` bytes; a value that does not fit
// leaves the field empty and marks it too long.
void CopyField(const char* value, char* field, int size, bool* tooLong) {
  const size_t n = std::strlen(value);
  if (n >= static_cast<size_t>(size)) {
    std::memset(field, 0, static_cast<size_t>(size));
    *tooLong = true;
    return;
  }
  std::memcpy(field, value, n + 1);
  *tooLong = false;
}

// Skips leading white space as strtol does.
const char* SkipSpace(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  return s;
}

// `base + name` as a UTF-16 path in `out` of kSettingsPathSize characters;
// false when it does not fit.
bool BuildPath(const tdchar* base, const char* folder, tdchar* out) {
  size_t n = 0;
  const auto put = [&](tdchar c) {
    if (n + 1 >= static_cast<size_t>(kSettingsPathSize)) return false;
    out[n++] = c;
    return true;
  };
  for (const tdchar* p = base; *p; ++p)
    if (!put(*p)) return false;
  for (const char* p = folder; *p; ++p)
    if (!put(static_cast<tdchar>(*p))) return false;
  for (const char* p = kFileName; *p; ++p)
    if (!put(static_cast<tdchar>(*p))) return false;
  out[n] = 0;
  return true;
}

// Applies the file's lines, each in pieces of at most kSettingsLineSize - 1
// bytes (as a line reader with a buffer of kSettingsLineSize bytes gives
// them: up to and with the line break, or that many bytes of a longer
// line), from the first kSettingsFileLimit bytes of the file only: a file
// that never ends (a device, a pipe) or a huge one is not read to its end.
void ReadSettingsPieces(platform::FileHandle file, Settings* settings) {
  char chunk[kSettingsChunkBytes];
  char line[kSettingsLineSize];
  int used = 0;
  for (uint32_t total = 0; total < kSettingsFileLimit;) {
    const uint32_t ask = std::min<uint32_t>(sizeof chunk, kSettingsFileLimit - total);
    const size_t got = platform::FileRead(file, chunk, ask);
    if (got == 0) break;
    total += static_cast<uint32_t>(got);
    for (size_t i = 0; i < got; ++i) {
      line[used++] = chunk[i];
      if (chunk[i] == '\n' || used == kSettingsLineSize - 1) {
        line[used] = '\0';
        ApplySettingsLine(line, settings);
        used = 0;
      }
    }
  }
  if (used > 0) {
    line[used] = '\0';
    ApplySettingsLine(line, settings);
  }
}

}  // namespace

bool LineHoldsTag(const char* line, const char* tag) {
  if (!line || !*line || !tag || !*tag) return false;
  const char* want = tag;
  for (const char* c = line; *c && *want; ++c)
    if (*c == *want) ++want;
  return *want == '\0';
}

int32_t SettingsDecimal(const char* text) {
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

uint32_t SettingsUnsigned(const char* text) {
  const char* s = SkipSpace(text);
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  // A sign followed by white space or a second sign is no number.
  if (*s == ' ' || (*s >= '\t' && *s <= '\r') || *s == '-' || *s == '+') return 0;
  // "0b" is the octal 0 and a character that ends it; newer C libraries
  // would read a binary number there.
  if (s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) return 0;
  errno = 0;
  const unsigned long long magnitude = std::strtoull(s, nullptr, 0);
  if (errno == ERANGE || magnitude > UINT32_MAX) return UINT32_MAX;
  const uint32_t v = static_cast<uint32_t>(magnitude);
  return negative ? static_cast<uint32_t>(0u - v) : v;
}

void ApplySettingsLine(char* line, Settings* s) {
  if (LineHoldsTag(line, kTransferModeTag)) {
    s->transferMode = SettingsDecimal(LineValue(line));
  } else if (LineHoldsTag(line, kServerIPTag)) {
    CopyField(LineValue(line), s->serverIP, kServerIPSize, &s->serverIPTooLong);
  } else if (LineHoldsTag(line, kTimeOutTag)) {
    s->timeOut = static_cast<int32_t>(SettingsUnsigned(LineValue(line)));
  } else if (LineHoldsTag(line, kSerialNoTag)) {
    CopyField(LineValue(line), s->serialNo, kSerialNoSize, &s->serialNoTooLong);
  }
}

bool ReadSettingsBelow(const tdchar* sharedDir, Settings* settings) {
  if (!sharedDir) return false;
  tdchar path[kSettingsPathSize];
  platform::FileHandle file = nullptr;
  if (BuildPath(sharedDir, kFirstFolder, path)) file = platform::FileOpenReadText(path);
  if (!file && BuildPath(sharedDir, kSecondFolder, path)) file = platform::FileOpenReadText(path);
  if (!file) return false;
  ReadSettingsPieces(file, settings);
  platform::FileClose(file);
  return true;
}

}  // namespace td
