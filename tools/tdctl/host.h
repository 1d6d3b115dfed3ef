// The host of a command line as the library takes it: dotted text, resolved
// here from a name when one was given.
#pragma once

#include <string>

#include "tools/tdctl/options.h"

namespace tdctl {

// Sets options->host to the dotted address of --host, else of TDAPI_HOST,
// else of the default; false with a one-line reason when the text is
// neither a dotted IPv4 address nor a name that resolves to one.
bool ResolveCommandHost(Options* options, std::string* error);

}  // namespace tdctl
