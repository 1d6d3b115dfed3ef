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

// A console: _isatty alone also says yes for the NUL device and any other
// character device, which no one types into or reads.
bool IsConsole(FILE* stream, DWORD handle) {
  DWORD mode = 0;
  return _isatty(_fileno(stream)) != 0 && GetConsoleMode(GetStdHandle(handle), &mode) != 0;
}

}  // namespace

bool StdoutIsTerminal() { return IsConsole(stdout, STD_OUTPUT_HANDLE); }

bool StderrIsTerminal() { return IsConsole(stderr, STD_ERROR_HANDLE); }

bool StdinIsTerminal() { return IsConsole(stdin, STD_INPUT_HANDLE); }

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
