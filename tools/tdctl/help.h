// The help texts of tdctl and of each of its commands.
#pragma once

#include <string>

namespace tdctl {

// The overview: every command and the common options.
const char* GeneralHelp();
// The help of `command`, or null when there is no such command.
const char* CommandHelp(const std::string& command);

}  // namespace tdctl
