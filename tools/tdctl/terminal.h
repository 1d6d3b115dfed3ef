// What tdctl needs to know about its standard output. The one place of the
// program that asks the operating system: platform/posix/ and
// platform/win32/ hold the same file.
#pragma once

namespace tdctl {

// Whether standard output is a terminal (a progress bar is drawn only there).
bool StdoutIsTerminal();

// The terminal's width in columns: what the terminal says, else $COLUMNS,
// else 80.
int TerminalColumns();

}  // namespace tdctl
