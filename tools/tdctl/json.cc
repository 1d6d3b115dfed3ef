#include "tools/tdctl/json.h"

#include <cstdio>

#include "tools/tdctl/text.h"

namespace tdctl {

std::string JsonString(const std::string& text) {
  tdtext wide;
  std::string clean = text;
  if (!td::platform::Utf8ToWide(text, &wide)) {
    clean.clear();
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x80)
        clean.push_back(c);
      else
        clean += "\xEF\xBF\xBD";
    }
  }
  std::string out = "\"";
  for (char c : clean) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::string JsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ",";
    out += items[i];
  }
  return out + "]";
}

CJsonObject& CJsonObject::Member(const std::string& key, const std::string& json) {
  // An empty body means the first member, which takes no comma. Keys are not compared, so a key
  // given twice is written twice.
  if (!body_.empty()) body_ += ",";
  body_ += JsonString(key) + ":" + json;
  return *this;
}

CJsonObject& CJsonObject::Text(const std::string& key, const std::string& value) {
  return Member(key, JsonString(value));
}

CJsonObject& CJsonObject::Number(const std::string& key, int64_t value) {
  return Member(key, std::to_string(value));
}

CJsonObject& CJsonObject::Flag(const std::string& key, bool value) {
  return Member(key, value ? "true" : "false");
}

CJsonObject& CJsonObject::Null(const std::string& key) { return Member(key, "null"); }

CJsonObject& CJsonObject::Raw(const std::string& key, const std::string& json) {
  return Member(key, json);
}

}  // namespace tdctl
