// A service's control lines as one table, from which both its --help text and
// its one-line summary (the "help" control line's answer) are made, so the two
// never list different lines.
#pragma once

#include <cstddef>
#include <string>

namespace tdhost {

struct ControlLine {
  const char* usage;
  // What follows the usage in --help, up to and including the last newline:
  // the columns' spacing and any indented continuation lines.
  const char* details;
};

// `heading`, then each line as "  USAGE" and its details.
template <size_t N>
std::string ControlLinesHelp(const char* heading, const ControlLine (&lines)[N]) {
  std::string out = heading;
  for (const ControlLine& l : lines) out += std::string("  ") + l.usage + l.details;
  return out;
}

// The usages, separated by "; ".
template <size_t N>
std::string ControlLinesSummary(const ControlLine (&lines)[N]) {
  std::string out;
  for (const ControlLine& l : lines) out += std::string(out.empty() ? "" : "; ") + l.usage;
  return out;
}

}  // namespace tdhost
