// Opening a text file on POSIX: "\" separators become "/", the path goes
// to fopen as UTF-8 (no line-end translation: a "\r" stays in the line).
#include <string>

#include "platform/posix/utf8.h"
#include "platform/text_file_stream.h"

namespace td::platform {

TextFileHandle TextFileOpenRead(const tdchar* path) {
  if (!path) return nullptr;
  std::string utf8;
  posix::AppendUtf8(path, TextLength(path), &utf8);
  for (char& c : utf8)
    if (c == '\\') c = '/';
  std::FILE* f = std::fopen(utf8.c_str(), "r");
  return f ? new TextFileObject{f} : nullptr;
}

}  // namespace td::platform
