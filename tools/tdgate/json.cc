/*
 * Turns the payload of a write request into typed values, and formats texts and times for outgoing
 * messages. ParsePayload walks the payload with one index, which the two helpers move forward, and
 * succeeds only when that index ends exactly at the payload's end. A failed parse leaves its
 * reason in the error and may leave values already read in the vector, so the result must be
 * checked before they are used.
 */
#include "tools/tdgate/json.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/text.h"

namespace tdgate {

namespace {

// Larger than any argument of a call: a 64-bit number in decimal.
constexpr size_t kMaxNumberDigits = 20;

void SkipSpace(const std::string& s, size_t* at) {
  while (*at < s.size() && std::isspace(static_cast<unsigned char>(s[*at]))) ++*at;
}

// One number or string at *at.
bool ParseOne(const std::string& s, size_t* at, Value* v, std::string* error) {
  SkipSpace(s, at);
  if (*at >= s.size()) {
    *error = "a value is missing";
    return false;
  }
  if (s[*at] == '"') {
    v->isText = true;
    for (++*at; *at < s.size(); ++*at) {
      char c = s[*at];
      if (c == '"') {
        ++*at;
        // The text reaches the controller as UTF-16: bytes that are no
        // UTF-8 would arrive as characters nobody sent.
        td::tdstring wide;
        if (!td::platform::Utf8ToWide(v->text, &wide)) {
          *error = "a text is not UTF-8";
          return false;
        }
        return true;
      }
      // A backslash as the last byte leaves the loop and is reported as a missing closing quote.
      // Escapes outside this short list, unicode ones included, end the parse.
      if (c == '\\') {
        if (++*at >= s.size()) break;
        c = s[*at];
        switch (c) {
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case '"':
          case '\\':
          case '/':
            break;
          default:
            *error = std::string("the escape \\") + c + " is not taken";
            return false;
        }
      }
      v->text += c;
    }
    *error = "a text has no closing quote";
    return false;
  }
  size_t end = *at;
  if (end < s.size() && (s[end] == '-' || s[end] == '+')) ++end;
  // Counting starts behind the sign, so a lone "-" has no digits and fails. The scan stops at the
  // first other character: "1.5" gives 1 here, and ParsePayload then refuses the ".5".
  const size_t digits = end;
  while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
  if (end == digits || end - digits > kMaxNumberDigits) {
    *error = "expected a whole number or a text at \"" + s.substr(*at, 16) + "\"";
    return false;
  }
  // Twenty digits can still exceed a signed 64-bit number, and stoll throws then.
  try {
    v->number = std::stoll(s.substr(*at, end - *at));
  } catch (...) {
    *error = s.substr(*at, end - *at) + " is out of range";
    return false;
  }
  *at = end;
  return true;
}

}  // namespace

std::string JsonText(const std::string& utf8) {
  std::string out = "\"";
  // Unsigned, so that the bytes of a multi-byte UTF-8 character are not negative, which would
  // count as below 0x20; they pass through unchanged.
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool ParsePayload(const std::string& payload, std::vector<Value>* values, std::string* error) {
  values->clear();
  size_t at = 0;
  SkipSpace(payload, &at);
  const bool array = at < payload.size() && payload[at] == '[';
  if (array) {
    ++at;
    SkipSpace(payload, &at);
  }
  // A single value leaves by the break below. An array ends at its bracket, so "[]" succeeds with
  // no values.
  while (!(array && at < payload.size() && payload[at] == ']')) {
    Value v;
    if (!ParseOne(payload, &at, &v, error)) return false;
    values->push_back(v);
    SkipSpace(payload, &at);
    if (!array) break;
    if (at < payload.size() && payload[at] == ',') {
      ++at;
      continue;
    }
    if (at >= payload.size() || payload[at] != ']') {
      *error = "an array's values are separated by commas and end with ]";
      return false;
    }
  }
  if (array) ++at;
  SkipSpace(payload, &at);
  if (at != payload.size()) {
    *error = "more follows the value";
    return false;
  }
  return true;
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // 1500 ms splits into second 1 and remainder 500, giving "1970-01-01T00:00:01.500Z".
  const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

}  // namespace tdgate
