// A command-line program's standard input when it may be a terminal shared
// with a shell: read only while the program is in the terminal's foreground,
// so that a program started in the background is never stopped by it.
#pragma once

namespace td::platform {

// Keeps the terminal's job control from stopping this process when it reads
// or writes the terminal from the background: such a read then fails
// instead, and a write goes through. Nothing to do where there is no job
// control (Windows).
void KeepTerminalFromStopping();

// Whether this process may read standard input now: true unless standard
// input is a terminal whose foreground is another process group.
bool OwnsStandardInput();

// Reads up to `capacity` bytes of standard input: the count, 0 at its end,
// -1 when the read failed (a terminal read from the background, an input
// that is not open).
int ReadStandardInput(char* buffer, int capacity);

}  // namespace td::platform
