// Byte strings for the golden tables, written as pieces so that a line of a
// table reads like the payload it stands for:
//   i32:7  u16:0  u8:0x2c   little-endian integers of 4, 2 and 1 bytes
//   zero:N  skip:N          N zero bytes; N bytes 0xA5 (what a host sends
//                           where nobody reads)
//   pat:S:N                 N bytes S, S + 1, S + 2, … (modulo 256)
//   chars:ab  str:ab        UTF-16 characters; str adds the terminator
// Test code only: nothing here knows the command rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace td::golden {

using Bytes = std::vector<uint8_t>;

inline void PutLittleEndian(Bytes& out, long long value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline Bytes Pattern(unsigned start, size_t count) {
  Bytes out;
  for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(start + i));
  return out;
}

inline std::u16string Utf16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The bytes of `pieces` (see the top of this file).
inline Bytes Build(const std::string& pieces) {
  Bytes out;
  std::istringstream in(pieces);
  for (std::string piece; in >> piece;) {
    size_t colon = piece.find(':');
    std::string kind = piece.substr(0, colon);
    std::string rest = colon == std::string::npos ? "" : piece.substr(colon + 1);
    if (kind == "i32" || kind == "u16" || kind == "u8") {
      PutLittleEndian(out, std::stoll(rest, nullptr, 0), kind == "i32" ? 4 : kind == "u16" ? 2 : 1);
    } else if (kind == "zero" || kind == "skip") {
      out.insert(out.end(), std::stoul(rest), kind == "zero" ? 0x00 : 0xA5);
    } else if (kind == "pat") {
      size_t second = rest.find(':');
      Bytes p = Pattern(std::stoul(rest.substr(0, second)), std::stoul(rest.substr(second + 1)));
      out.insert(out.end(), p.begin(), p.end());
    } else if (kind == "chars" || kind == "str") {
      for (char c : rest) PutLittleEndian(out, static_cast<unsigned char>(c), 2);
      if (kind == "str") PutLittleEndian(out, 0, 2);
    } else {
      ADD_FAILURE() << "unknown byte piece " << piece;
    }
  }
  return out;
}

}  // namespace td::golden
