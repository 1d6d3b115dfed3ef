// Ordinal 345: restarting the controller, locally through its restart
// program or remotely by the host.
#include "api/hostsvc/restart.h"

#include "api/core/decimal.h"
#include "api/core/library.h"
#include "api/core/remote_branch.h"
#include "platform/foreground.h"
#include "platform/program_start.h"
#include "tdapi/tdapi.h"

namespace td {

namespace {

// The program that restarts the controller on its machine.
constexpr tdchar kRestartProgram[] = TD_TEXT("\\DiskC\\Shared\\dotnet\\RestartCNC.exe");
// The remote form.
constexpr int kRestartCommand = 163;
// The parameters are built in a buffer of this many characters.
constexpr size_t kParameterChars = 256;

}  // namespace

tdstring RestartParameters(int32_t d, int32_t t, int32_t force) {
  tdstring p;
  p.reserve(kParameterChars);
  if (force) p += TD_TEXT("/F ");
  p += TD_TEXT("/D");
  AppendDecimal(d, &p);
  p += TD_TEXT(" /T");
  AppendDecimal(t, &p);
  p += TD_TEXT(" /C");
  return p;
}

namespace {

Result RestartControllerOf(int32_t d, int32_t t, int32_t force, int32_t localOnly) {
  if (Library().Remote() && !localOnly) return RemoteCommand<kRestartCommand>(d, t, force);
  void* foreground = platform::ForegroundWindow();
  const tdstring parameters = RestartParameters(d, t, force);
  if (!platform::StartProgram(kRestartProgram, parameters.c_str(), nullptr)) return kE_FAIL;
  platform::RestoreForegroundWindow(foreground);
  return kS_OK;
}

}  // namespace

}  // namespace td

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL RestartController(int32_t d, int32_t t, int32_t force,
                                                              int32_t localOnly) {
  return td::RestartControllerOf(d, t, force, localOnly);
}
