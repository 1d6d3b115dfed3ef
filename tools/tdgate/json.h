// The little JSON tdgate speaks: texts for the messages it publishes, and
// the values a write request brings.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tdgate {

// An argument of an item's call: a number or a text (UTF-8).
struct Value {
  bool isText = false;
  int64_t number = 0;
  std::string text;
};

// `utf8` as a JSON string, quotes included.
std::string JsonText(const std::string& utf8);

// The payload of a write request: a number, a JSON string, or a JSON array
// of those (several arguments); false with a reason (a text that is not
// UTF-8 among them).
bool ParsePayload(const std::string& payload, std::vector<Value>* values, std::string* error);

// UTC in ISO 8601 with milliseconds: "2026-12-22T19:26:44.123Z".
std::string IsoTime(std::chrono::system_clock::time_point time);

}  // namespace tdgate
