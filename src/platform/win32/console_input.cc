// Windows consoles have no job control: a program always owns its input.
#include "platform/console_input.h"

#include <io.h>

namespace td::platform {

void KeepTerminalFromStopping() {}

bool OwnsStandardInput() { return true; }

int ReadStandardInput(char* buffer, int capacity) {
  return _read(0, buffer, static_cast<unsigned>(capacity));
}

}  // namespace td::platform
