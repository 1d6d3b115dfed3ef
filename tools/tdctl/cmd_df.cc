#include <cstring>

#include "tdapi/tdapi.h"
#include "tools/tdctl/progress.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/service_session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"

namespace tdctl {

int RunDf(const Options& o) {
  if (!o.operands.empty())
    return Refuse(o, kExitUsage, "df takes no arguments (see tdctl help df)");
  CServiceSession session;
  int exitCode = kExitOk;
  if (!session.Open(o, true, &exitCode)) return exitCode;
  uint8_t bytes[8] = {};
  const int32_t result = GetNcFilesFreeSpace(bytes);
  uint64_t free = 0;
  for (int i = 7; i >= 0; --i) free = free << 8 | bytes[i];
  const std::string failure = "df: the free space of NcFiles is not known: " + ResultWords(result);
  if (o.json) {
    // A decimal text: exact beyond the 2^53 that many JSON readers keep.
    CJsonObject object = JsonOutcome(o, result == TD_S_OK, result);
    object.Text("freeBytes", std::to_string(free));
    if (result != TD_S_OK) object.Text("error", failure);
    PrintJson(object);
  } else if (result == TD_S_OK) {
    PrintLine("NcFiles: " + SizeText(free) + " free (" + std::to_string(free) + " bytes)");
  }
  if (result == TD_S_OK) return kExitOk;
  PrintReason(failure);
  return kExitFailed;
}

}  // namespace tdctl
