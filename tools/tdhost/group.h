// Several simulated hosts in one process, one per address, under one
// control interface: a line that begins with "@ADDRESS " goes to the host on
// that address, any other line to the first host.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/tdhost/host.h"

namespace tdhost {

class CHostGroup {
 public:
  // Starts a host with `options`; 0 or the status of its failed start, with
  // the system's socket error of a failed listen in `*socketError` when
  // asked for (CHost::listenError).
  td::Status Add(const HostOptions& options, int* socketError = nullptr);
  // Runs one control line on the host it names.
  std::string Control(const std::string& line);
  CHost* Find(const std::string& address);
  void Stop();
  bool empty() const { return hosts_.empty(); }

 private:
  std::vector<std::unique_ptr<CHost>> hosts_;
};

}  // namespace tdhost
