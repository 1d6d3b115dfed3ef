// The open text file behind a TextFileHandle on both sides: a C runtime
// stream. Only opening differs between the platforms.
#pragma once

#include <cstdio>

#include "platform/text_file.h"

namespace td::platform {

struct TextFileObject {
  std::FILE* stream;
};

}  // namespace td::platform
