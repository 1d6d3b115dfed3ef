// The little JSON that --json prints: one object per command, built in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tdctl {

// `text` (UTF-8) as a JSON string literal; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);
// The items (each already JSON) as a JSON array.
std::string JsonArray(const std::vector<std::string>& items);

class CJsonObject {
 public:
  CJsonObject& Text(const std::string& key, const std::string& value);
  CJsonObject& Number(const std::string& key, int64_t value);
  CJsonObject& Flag(const std::string& key, bool value);
  CJsonObject& Null(const std::string& key);
  // `json` is a complete JSON value (an object or an array).
  CJsonObject& Raw(const std::string& key, const std::string& json);
  std::string str() const { return "{" + body_ + "}"; }

 private:
  CJsonObject& Member(const std::string& key, const std::string& json);
  std::string body_;
};

}  // namespace tdctl
