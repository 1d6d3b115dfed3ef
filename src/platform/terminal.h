// The console of a command-line program: whether its standard output, error
// and input are a terminal, and how wide that terminal is.
#pragma once

namespace td {
namespace platform {

// Whether standard output is a terminal (so that a line may be redrawn in place).
bool StdoutIsTerminal();

// Whether standard error is a terminal (where questions and progress go).
bool StderrIsTerminal();

// Whether standard input is a terminal (so that its end is the user's Ctrl-D,
// not a pipe or a file that ran out).
bool StdinIsTerminal();

// The terminal's width in columns: what the terminal of standard output, else
// of standard error, says; else $COLUMNS, else 80.
int TerminalColumns();

}  // namespace platform
}  // namespace td
