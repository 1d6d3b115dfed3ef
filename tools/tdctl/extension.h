// tdctl's stand-in for the user-extension library, loaded when the machine
// has no extension of its own: the library needs one to initialise.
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
