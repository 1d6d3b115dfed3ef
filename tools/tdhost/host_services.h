// The host's services of its own machine: the wait for the controller host
// process (command 87), restart requests (163), the system's version (164),
// its registry of directories (176), listings of a directory of its own
// (177, 182) and the free space of its NC program directory (181). Each has
// control lines that set what the host answers; until they do, the version,
// the free space and the listings are those of a plausible machine whose
// disk is the file directory (or the controller model's answers, after
// "host-defaults model").
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "connection/command_row.h"
#include "platform/types.h"
#include "tools/tdhost/wire.h"

namespace tdhost {

struct HostServiceOptions {
  // The directory that 177 and 182 list (requested directories lie below
  // it); empty: the file directory.
  std::string listing;
  // The file transfer service's directory (made on first use; empty when it
  // cannot be made): the machine's disk, whose free space 181 answers and
  // which 177 and 182 list without `listing`.
  std::function<std::filesystem::path()> filesRoot;
};

class CHostServices {
 public:
  void Start(const HostServiceOptions& options);
  // Ends every wait of command 87 at once.
  void Stop();
  // The answer to `request` when this service gives it (true), else false:
  // the controller model answers.
  bool Answer(const td::CommandRow& row, const DecodedRequest& request, ReplyPlan* plan);
  // Runs a control line of this service (true, with its answer), or false
  // when the line is not one of them.
  bool Control(const std::vector<std::string>& words, const std::string& line, std::string* answer);
  // Back to the state after Start: the model answers again, no restart
  // recorded.
  void Reset();

  static std::string ControlHelp();
  static std::string ControlUsages();

  // What 164 answers until "host-os": the version a current controller's
  // system reports.
  static constexpr int32_t kDefaultMajor = 10;
  static constexpr int32_t kDefaultMinor = 0;
  static constexpr const char16_t* kDefaultOsName = u"Windows";

 private:
  using Clock = std::chrono::steady_clock;
  enum class Process { kNone, kEndsAt, kNever };

  int32_t WaitForProcess(int32_t milliseconds);
  // The directory that 177 and 182 list (empty: the file directory could not
  // be made), or false when the model answers them.
  bool ListingRoot(std::filesystem::path* root);

  std::mutex lock_;
  std::condition_variable changed_;
  bool stopping_ = false;
  // Whether a control line set what 87, 164 and 181 answer.
  bool processSet_ = false, osSet_ = false, freeSet_ = false;
  // "host-defaults model": what no line set, the model answers.
  bool modelDefaults_ = false;
  std::function<std::filesystem::path()> filesRoot_;
  Process process_ = Process::kNone;
  Clock::time_point endsAt_{};
  std::string listing_;
  int32_t major_ = kDefaultMajor, minor_ = kDefaultMinor;
  std::u16string osName_ = kDefaultOsName;
  std::map<std::u16string, std::u16string> dirs_;
  uint64_t freeBytes_ = 0;
  int restarts_ = 0;
  int32_t lastRestart_[3] = {};
};

}  // namespace tdhost
