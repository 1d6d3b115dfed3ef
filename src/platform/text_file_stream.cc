// Reading and closing a text file: the C runtime's stream on both sides.
#include "platform/text_file_stream.h"

namespace td::platform {

bool TextFileReadLine(TextFileHandle file, char* buffer, int size) {
  return file && size > 1 && std::fgets(buffer, size, file->stream) != nullptr;
}

void TextFileClose(TextFileHandle file) {
  if (!file) return;
  std::fclose(file->stream);
  delete file;
}

}  // namespace td::platform
