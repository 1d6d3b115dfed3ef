// Reading the command line's values: integers, hex bytes, host addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tdctl {

// A decimal integer with an optional sign, or 0x and hex digits, within
// [low, high]; false for anything else.
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t* value);

// Hex digits, two per byte, with an optional 0x in front and optional ':'
// between bytes; false for anything else.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* bytes);

// Whether `host` is what the library connects to: four decimal numbers 0 to
// 255 separated by dots, or "localhost".
bool IsHostAddress(const std::string& host);

}  // namespace tdctl
