/*
 * Turns status codes, call results, search outcomes, raw bytes and foreign text into what a person
 * reads. The status and result lookups scan constant tables built from the library's row list, and
 * the word functions rest on them, falling back to the number itself for a code without a row.
 * HexDump and Printable do not use the tables; they build their output byte by byte. Nothing here
 * keeps state between calls.
 */
#include "tools/tdctl/words.h"

#include <cstdio>

#include "discovery/search.h"
#include "platform/text.h"
#include "tdapi/tdapi.h"
#include "tools/common/hex.h"

namespace tdctl {

namespace {

struct StatusRow {
  uint16_t code;
  const char* name;
  const char* words;
};

// One row per status of the transport, from the library's list of codes.
#define TD_STATUS_ROW(name, words) {name, #name, words},
constexpr StatusRow kStatuses[] = {
#include "status_rows.inc"
};

struct ResultRow {
  int32_t code;
  const char* name;
};

#define TD_RESULT_ROW(name, comment) {TD_##name, #name},
constexpr ResultRow kResults[] = {
#include "status_rows.inc"
};

// The row returned lives in the constant table, so the name and words taken from it stay valid for
// the whole run.
const StatusRow* FindStatus(uint16_t status) {
  for (const StatusRow& row : kStatuses)
    if (row.code == status) return &row;
  return nullptr;
}

}  // namespace

const char* StatusName(uint16_t status) {
  const StatusRow* row = FindStatus(status);
  return row ? row->name : "";
}

std::string StatusWords(uint16_t status) {
  if (const StatusRow* row = FindStatus(status)) return row->words;
  char text[32];
  std::snprintf(text, sizeof text, "status 0x%X", static_cast<unsigned>(status));
  return text;
}

std::string NamedStatusWords(uint16_t status) {
  const StatusRow* row = FindStatus(status);
  return row ? std::string(row->words) + " (" + row->name + ")" : StatusWords(status);
}

const char* ResultName(int32_t result) {
  for (const ResultRow& row : kResults)
    if (row.code == result) return row.name;
  return "";
}

std::string SearchWords(int result) {
  // -1 has no case of its own: it falls to the default together with any other value, such as 1 or
  // -7.
  switch (result) {
    case 0:
      return "found";
    case -2:
      return "one other host answered";
    case -3:
      return "several other hosts answered";
    case -4:
      return "the search was cancelled";
    case -5:
      return "no host answered in " + std::to_string(td::kSearchAttempts) + " attempts";
    case -6:
      return "the search's wait factor is above " + std::to_string(td::kMaxSearchWaitFactor);
    default:
      return "the search could not run (no socket or address for it)";
  }
}

std::string ResultWords(int32_t result) {
  std::string text = Hex32(static_cast<uint32_t>(result));
  const char* name = ResultName(result);
  // A missing name is an empty text and not a null pointer, so its first character decides.
  if (*name) return text + " " + name;
  return text + " (" + std::to_string(result) + ")";
}

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string HexDump(const uint8_t* bytes, size_t count, const std::string& indent) {
  // With 16 bytes a line the ASCII part starts at column 10 + 8 * 5 + 1 = 51, counted from 0 after
  // the indent.
  constexpr size_t kPerLine = 16;
  // Offset "00000000: ", 16 bytes as eight pairs with a space after each, one more space.
  constexpr size_t kAsciiColumn = 10 + kPerLine / 2 * 5 + 1;
  std::string text;
  for (size_t at = 0; at < count; at += kPerLine) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08llx: ", static_cast<unsigned long long>(at));
    std::string line = offset;
    const size_t n = count - at < kPerLine ? count - at : kPerLine;
    for (size_t i = 0; i < n; ++i) {
      line += tdtool::ToHex(bytes + at + i, 1);
      if (i % 2 == 1) line += ' ';
    }
    // Pads a short last line: three bytes fill 10 + 6 + 1 = 17 columns, and spaces up to 51 keep
    // its ASCII part under the others.
    line.resize(kAsciiColumn, ' ');
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = bytes[at + i];
      line += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
    }
    text += indent + line + "\n";
  }
  return text;
}

std::string Printable(const std::string& text) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  char escape[16];
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    // The lead byte gives the length. A stray continuation byte such as 0x82 also gets 4 here; the
    // range test below turns it away, along with 0xC0, 0xC1 and anything above 0xF4.
    size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    td::tdstring wide;
    const bool utf8 = (b < 0x80 || (b >= 0xC2 && b <= 0xF4)) && i + length <= n &&
                      td::platform::Utf8ToWide(text.substr(i, length), &wide);
    if (!utf8) {
      std::snprintf(escape, sizeof escape, "\\x%02x", b);
      out += escape;
      // Only one byte is passed over, so reading picks up again at the next one: E2 82 41 comes
      // out as \xe2\x82A.
      ++i;
      continue;
    }
    // 0x10000 stands for whatever is not a single wide unit, such as a surrogate pair. It lies
    // above the control ranges tested next, so the character is copied as it is.
    const uint32_t c = wide.size() == 1 ? static_cast<uint16_t>(wide[0]) : 0x10000;
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c));
      out += escape;
    } else if (c >= 0x80 && c < 0xA0) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

}  // namespace tdctl
