// The user extension tdctl loads itself when the library would find none:
// the reference extension (extension/) where the build put it. The library
// needs one to initialise; an installed tree has it beside the library.
#pragma once

#include <string>

namespace tdctl {

// Where the program was started from (its first argument), to find the
// stand-in beside it.
void SetProgramPath(const std::string& path);

// Loads the stand-in so that the library's search for the extension by name
// finds it; true when it is loaded (it stays loaded).
bool LoadStandInExtension();

}  // namespace tdctl
