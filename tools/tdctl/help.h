// The help texts of tdctl and of each of its commands.
#pragma once

#include <string>

namespace tdctl {

// The overview: every command and the options.
std::string GeneralHelp();
// The help of `command`, or "" when there is no such command. The help of
// call describes every argument kind of the export table's notation.
std::string CommandHelp(const std::string& command);
// "tdctl 1.0.0": the project's version.
const char* VersionText();

}  // namespace tdctl
