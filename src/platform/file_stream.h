// The open file behind a FileHandle on both sides: a C runtime stream. Only
// opening, 64-bit positions and free space differ between the platforms;
// reading (lines included), writing and closing are the same
// (file_stream.cc).
#pragma once

#include <cstdio>

#include "platform/file.h"

namespace td::platform {

struct FileObject {
  std::FILE* stream;
};

}  // namespace td::platform
