// The manual page and the shell completion of tdctl, made from its help
// texts and option rows, so that neither can say other than the program.
#pragma once

#include <string>

namespace tdctl {

// The manual page in roff (man 1 tdctl): the overview and each command's help.
std::string ManPage();

// A bash completion script: commands, each command's options, export names
// after call.
std::string BashCompletion();

}  // namespace tdctl
