#include "tdapi/tdapi.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/service_session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// Room for the system's name.
constexpr int32_t kNameChars = 64;

}  // namespace

int RunOs(const Options& o) {
  if (!o.operands.empty())
    return Refuse(o, kExitUsage, "os takes no arguments (see tdctl help os)");
  CServiceSession session;
  int exitCode = kExitOk;
  if (!session.Open(o, true, &exitCode)) return exitCode;
  int32_t major = 0, minor = 0;
  TDCHAR name[kNameChars] = {};
  const int32_t result = GetOsVersion(&major, &minor, name, kNameChars);
  const std::string text = TerminatedToUtf8(name, kNameChars);
  const std::string version = std::to_string(major) + "." + std::to_string(minor);
  const std::string failure = "os: the system's version is not known: " + ResultWords(result);
  if (o.json) {
    CJsonObject object = JsonOutcome(o, result == TD_S_OK, result);
    object.Text("name", text).Number("major", major).Number("minor", minor);
    if (result != TD_S_OK) object.Text("error", failure);
    PrintJson(object);
  } else if (result == TD_S_OK) {
    PrintLine(Printable(text) + " " + version);
  }
  if (result == TD_S_OK) return kExitOk;
  PrintReason(failure);
  return kExitFailed;
}

}  // namespace tdctl
