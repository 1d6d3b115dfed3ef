#include "platform/console_input.h"

#include <signal.h>
#include <unistd.h>

namespace td::platform {

void KeepTerminalFromStopping() {
  // Ignored, SIGTTIN makes a background read fail with EIO, and SIGTTOU lets
  // a background write through even on a terminal set to `stty tostop`.
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTTOU, SIG_IGN);
}

bool OwnsStandardInput() {
  if (isatty(STDIN_FILENO) != 1) return true;
  return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

int ReadStandardInput(char* buffer, int capacity) {
  const ssize_t n = read(STDIN_FILENO, buffer, static_cast<size_t>(capacity));
  return n < 0 ? -1 : static_cast<int>(n);
}

}  // namespace td::platform
