#include "tools/tdctl/terminal.h"

#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace tdctl {

namespace {

// The width of a console that says nothing about it.
constexpr int kDefaultColumns = 80;

}  // namespace

bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

// The console's own width would need the console API; $COLUMNS or the
// usual 80 is enough for one line of progress.
int TerminalColumns() {
  if (const char* columns = std::getenv("COLUMNS")) {
    const int n = std::atoi(columns);
    if (n > 0) return n;
  }
  return kDefaultColumns;
}

}  // namespace tdctl
