// tdctl init-settings: what InitFromSettings makes of this machine's
// settings file: the mode, the host and the result.
#include <string>
#include <vector>

#include "tdapi/tdapi.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// Longer than any dotted address.
constexpr int32_t kAddressCapacity = 64;

std::string InitWords(int32_t result) {
  switch (result) {
    case 0:
      return "initialised";
    case -1:
      return "failed: no controller component or extension, or a SerialNo too long";
    case -2:
      return "failed: the search found one other host";
    case -3:
      return "failed: the search found several other hosts";
    case -4:
      return "failed: the search was cancelled";
    case -5:
      return "failed: the search found no host";
    case -6:
      return "failed: the search's wait factor is above 100";
    default:
      return "failed: " + ResultWords(result) +
             " (the host could not be connected, or ServerIP is too long)";
  }
}

}  // namespace

int RunInitSettings(const Options& o) {
  if (!o.operands.empty())
    return Refuse(o, kExitUsage, "init-settings takes no arguments (see tdctl help init-settings)");
  PrepareExtension();
  const int32_t result = InitFromSettings(0);
  int32_t isRemote = 0, length = 0;
  std::vector<TDCHAR> buffer(kAddressCapacity, 0);
  GetRemoteInfo(&isRemote, buffer.data(), kAddressCapacity - 1, &length);
  const std::string host =
      isRemote ? TerminatedToUtf8(buffer.data(), static_cast<size_t>(kAddressCapacity - 1)) : "";
  const std::string mode = result != 0 ? "uninitialised" : isRemote ? "remote" : "local";
  if (o.json) {
    PrintJson(CJsonObject()
                  .Text("command", "init-settings")
                  .Flag("ok", result == 0)
                  .Text("mode", mode)
                  .Text("host", host)
                  .Number("result", result)
                  .Text("text", InitWords(result)));
  } else {
    PrintLine("mode: " + mode);
    PrintLine("host: " + (host.empty() ? std::string("(none)") : host));
    PrintLine("result: " + std::to_string(result) + " (" + InitWords(result) + ")");
  }
  return result == 0 ? kExitOk : kExitFailed;
}

}  // namespace tdctl
