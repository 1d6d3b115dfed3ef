// A control line's words, and the text that follows some of them as it was
// typed. Both split at the same white space, so a text argument starts where
// the word count says it does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tdhost {

namespace line_words_detail {
// What separates two words: the C locale's white space.
constexpr const char* kSpace = " \t\n\v\f\r";
}  // namespace line_words_detail

// The words of `line`, separated by any run of white space.
inline std::vector<std::string> Words(const std::string& line) {
  using line_words_detail::kSpace;
  std::vector<std::string> words;
  for (size_t at = line.find_first_not_of(kSpace); at != std::string::npos;
       at = line.find_first_not_of(kSpace, at)) {
    const size_t end = line.find_first_of(kSpace, at);
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// The rest of `line` after its first `skip` words, as typed, without the
// spaces, tabs and carriage return at its end; empty if nothing follows.
inline std::string RestOfLine(const std::string& line, size_t skip) {
  using line_words_detail::kSpace;
  size_t at = 0;
  for (size_t n = 0; n <= skip; ++n) {
    at = line.find_first_not_of(kSpace, at);
    if (at == std::string::npos) return "";
    if (n < skip) at = line.find_first_of(kSpace, at);
  }
  std::string text = line.substr(at);
  text.erase(text.find_last_not_of(" \t\r") + 1);
  return text;
}

}  // namespace tdhost
