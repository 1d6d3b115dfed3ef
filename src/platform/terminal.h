// The console a command-line program writes to: whether its standard output
// is a terminal, and how wide that terminal is.
#pragma once

namespace td {
namespace platform {

// Whether standard output is a terminal (so that a line may be redrawn in place).
bool StdoutIsTerminal();

// The terminal's width in columns: what the terminal says, else $COLUMNS,
// else 80.
int TerminalColumns();

}  // namespace platform
}  // namespace td
