// tdgate's log: one line per event on standard error, each with the
// priority prefix ("<4>") that the journal reads off a service's output.
#pragma once

#include <string>

namespace tdgate {

enum class Priority { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6, kDebug = 7 };

// Lines of lower priority than `level` ("debug", "info", "warning",
// "error") are left out from now on.
void SetLogLevel(const std::string& level);

// Writes `line` whole, from any thread, on one line (a control character in
// it is written as "?").
void Log(Priority priority, const std::string& line);

}  // namespace tdgate
