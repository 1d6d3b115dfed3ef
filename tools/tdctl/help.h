// The help texts of tdctl and of each of its commands.
#pragma once

#include <string>
#include <vector>

namespace tdctl {

// One entry of a list in the help: the head in the left column, the words
// after it.
struct HelpEntry {
  std::string head;
  std::string words;
};

// The help topic that is no command: what --json prints.
constexpr char kJsonTopic[] = "json";

// The overview: every command, the options, the exit statuses, the
// environment and examples.
std::string GeneralHelp();
// Its parts that the manual page shows on their own: the list of commands,
// and what goes to which stream.
std::string CommandsHelp();
std::string StreamsHelp();
// The help of `command`, or "" when there is no such command. The help of
// call describes every argument kind of the export table's notation.
std::string CommandHelp(const std::string& command);
// "tdctl 1.0.0": the project's version.
const char* VersionText();

// The lists the overview, `tdctl help json` and the manual page share: the
// exit statuses, the environment, examples, and the members of --json
// output (those every object begins with, then each command's).
std::vector<HelpEntry> ExitEntries();
std::vector<HelpEntry> VariableEntries();
const std::vector<HelpEntry>& Examples();
const std::vector<HelpEntry>& JsonCommonMembers();
const std::vector<HelpEntry>& JsonCommandMembers();
// What `tdctl help json` shows, and its last paragraph.
std::string JsonHelp();
const char* JsonRefusalText();

}  // namespace tdctl
