#include "platform/terminal.h"

#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace td {
namespace platform {
namespace {

// The width of a console that says nothing about it.
constexpr int kDefaultColumns = 80;

}  // namespace

bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool StdinIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

int TerminalColumns() {
  for (DWORD handle : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(handle), &info)) {
      const int width = info.srWindow.Right - info.srWindow.Left + 1;
      if (width > 0) return width;
    }
  }
  if (const char* columns = std::getenv("COLUMNS")) {
    const int n = std::atoi(columns);
    if (n > 0) return n;
  }
  return kDefaultColumns;
}

}  // namespace platform
}  // namespace td
