// Opening a text file on Windows: the wide C runtime open in text mode
// ("\r\n" arrives as "\n").
#include <stdio.h>

#include "platform/text_file_stream.h"

namespace td::platform {

TextFileHandle TextFileOpenRead(const tdchar* path) {
  if (!path) return nullptr;
  std::FILE* f = _wfopen(path, L"rt");
  return f ? new TextFileObject{f} : nullptr;
}

}  // namespace td::platform
