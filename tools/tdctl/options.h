// The command line of tdctl: options anywhere before "--", then the command
// and its operands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tdctl {

// Wait limit of connects and replies unless --timeout says otherwise: long
// enough for a host on a busy network, short enough that a missing host is
// reported before a person gives up waiting.
constexpr int32_t kDefaultTimeoutMs = 2000;

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the host or the call did not do what was asked
constexpr int kExitUsage = 2;   // the command line was wrong

struct Options {
  std::string host = "127.0.0.1";
  int32_t timeoutMs = kDefaultTimeoutMs;
  bool json = false;
  bool help = false;
  bool quiet = false;   // upload, download: no progress bar, no line on success
  bool handle = false;  // upload, download, query-file: the twins on a handle of their own
  int64_t count = 0;    // alarms to wait for; 0: no limit
  int64_t seconds = 0;  // seconds to listen; 0: no limit
  std::string command;
  std::vector<std::string> operands;
};

// Reads the arguments after the program name; false with a one-line reason.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

}  // namespace tdctl
