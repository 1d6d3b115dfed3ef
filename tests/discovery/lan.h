// The test LAN that tests/discovery/test-lan makes: this program at
// TD_LAN_SELF, simulated hosts with discovery responders at TD_LAN_HOSTS,
// each taking control lines on TD_LAN_CONTROL_PORT of its address.
#pragma once

#include <string>
#include <vector>

#include "support/host_control.h"

namespace td::test {

// The hosts' addresses; empty outside a test LAN.
std::vector<std::string> LanHosts();
std::string LanSelf();
// One control line to host `index` (0-based) and its answer ("" when the
// host cannot be reached).
std::string LanControl(size_t index, const std::string& line);

}  // namespace td::test
