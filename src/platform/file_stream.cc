// Reading, writing and closing a file stream: standard C, the same on both sides.
#include "platform/file_stream.h"

namespace td::platform {

size_t FileRead(FileHandle file, void* buffer, size_t size) {
  return file ? std::fread(buffer, 1, size, file->stream) : 0;
}

bool FileWrite(FileHandle file, const void* data, size_t size) {
  if (!file) return false;
  return std::fwrite(data, 1, size, file->stream) == size && !std::ferror(file->stream);
}

bool FileReadLine(FileHandle file, char* buffer, int size) {
  return file && size > 1 && std::fgets(buffer, size, file->stream) != nullptr;
}

bool FileClose(FileHandle file) {
  if (!file) return true;
  const bool flushed = std::fflush(file->stream) == 0 && !std::ferror(file->stream);
  const bool closed = std::fclose(file->stream) == 0;
  delete file;
  return flushed && closed;
}

}  // namespace td::platform
