#include <vector>

#include "tdapi/tdapi.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// Longer than any dotted address; a longer length reported is not believed.
constexpr int32_t kMaxAddressLength = 64;

}  // namespace

int RunInfo(const Options& o) {
  if (!o.operands.empty())
    return Refuse(o, kExitUsage, "info takes no arguments (see tdctl help info)");
  CRemoteSession session;
  Trouble trouble;
  if (!session.Open(o.host, o.timeoutMs, &trouble)) return Refuse(o, trouble);

  int32_t isRemote = 0;
  int32_t length = 0;
  GetRemoteInfo(&isRemote, nullptr, 0, &length);
  std::string address;
  if (isRemote && length > 0 && length <= kMaxAddressLength) {
    std::vector<TDCHAR> buffer(static_cast<size_t>(length) + 1, 0);
    int32_t copied = 0;
    GetRemoteInfo(&isRemote, buffer.data(), length, &copied);
    if (copied < 0 || copied > length) copied = length;
    address = TerminatedToUtf8(buffer.data(), static_cast<size_t>(copied));
  }
  const bool connected = IsRemoteConnected() == 1;
  const std::string mode = isRemote ? "remote" : "not remote";
  if (o.json) {
    PrintJson(JsonOutcome(o, true, TD_S_OK)
                  .Text("host", o.host)
                  .Text("mode", mode)
                  .Flag("connected", connected)
                  .Text("address", address));
  } else {
    PrintLine("mode: " + mode);
    PrintLine(std::string("connected: ") + (connected ? "yes" : "no"));
    PrintLine("host: " + (address.empty() ? std::string("(none)") : Printable(address)));
  }
  return kExitOk;
}

}  // namespace tdctl
