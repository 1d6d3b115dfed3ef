// tdctl init-settings: what InitFromSettings makes of this machine's
// settings file: the mode, the host and the result.
#include <string>
#include <vector>

#include "tdapi/tdapi.h"
#include "tools/tdctl/extension.h"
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
    case -1: {
      // The controller component, the extension, or the serial number: the
      // extension is the one tdctl can look for.
      const std::string why = ExtensionTrouble();
      return "failed: " + (why.empty() ? "no controller component, or a SerialNo too long" : why);
    }
    case -2:
    case -3:
    case -4:
    case -5:
    case -6:
      return "failed: " + SearchWords(result);
    default:
      return "failed: " + ResultWords(result) +
             " (the host could not be connected, or ServerIP is too long)";
  }
}

}  // namespace

int RunInitSettings(const Options& o) {
  if (!o.operands.empty())
    return Refuse(o, kExitUsage, "init-settings takes no arguments (see tdctl help init-settings)");
  const std::string variableTrouble = PrepareExtension();
  if (!variableTrouble.empty())
    return Refuse(o, kExitFailed, "no InitFromSettings: " + variableTrouble);
  const int32_t result = InitFromSettings(0);
  int32_t isRemote = 0, length = 0;
  std::vector<TDCHAR> buffer(kAddressCapacity, 0);
  GetRemoteInfo(&isRemote, buffer.data(), kAddressCapacity - 1, &length);
  const std::string host =
      isRemote ? TerminatedToUtf8(buffer.data(), static_cast<size_t>(kAddressCapacity - 1)) : "";
  const std::string mode = result != 0 ? "uninitialised" : isRemote ? "remote" : "local";
  const std::string words = InitWords(result);
  const std::string failure = "InitFromSettings returned " + std::to_string(result) + ": " + words;
  // A failed remote initialisation can leave its connection open.
  if (result != 0) UninitRemote();
  if (o.json) {
    CJsonObject object = JsonOutcome(o, result == 0, result);
    object.Text("mode", mode).Text("host", host).Text("text", words);
    if (result != 0) object.Text("error", failure);
    PrintJson(object);
  } else {
    PrintLine("mode: " + mode);
    PrintLine("host: " + (host.empty() ? std::string("(none)") : Printable(host)));
    PrintLine("result: " + std::to_string(result) + " (" + words + ")");
  }
  if (result == 0) return kExitOk;
  PrintReason(failure);
  return kExitFailed;
}

}  // namespace tdctl
