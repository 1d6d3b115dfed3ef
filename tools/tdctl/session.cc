#include "tools/tdctl/session.h"

#include <chrono>

#include "platform/dynlib.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/call_limit.h"
#include "tools/tdctl/extension.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// The name the library loads its user-extension library by, and where it
// looks next: under the installation's registered System directory.
const td::tdchar kExtensionName[] = {'T', 'D', 'U', 'S', 'E', 'R', '.', 'D', 'L', 'L', 0};
constexpr char kExtensionUnderSystem[] = "\\Bin\\TDUSER.DLL";
// Room for a registered directory, as the library gives it.
constexpr int32_t kDirCapacity = 256;

// Whether the library would find the machine's own extension library.
bool MachineHasExtension() {
  td::platform::LibraryHandle own = td::platform::LoadLibraryByName(kExtensionName);
  if (!own) {
    TDCHAR dir[kDirCapacity] = {};
    const tdtext system = WideHost("System");
    if (GetRegisteredDir(system.c_str(), dir, kDirCapacity) != TD_S_OK) return false;
    const tdtext path = tdtext(dir) + WideHost(kExtensionUnderSystem);
    own = td::platform::LoadLibraryByPath(reinterpret_cast<const td::tdchar*>(path.c_str()));
  }
  td::platform::UnloadLibrary(own);
  return own != nullptr;
}

// The library needs a user-extension library to initialise. Where the
// machine has none, the stand-in is loaded before the first InitRemote, so
// that InitRemote runs once: a second run would repeat the library's own
// messages, such as "Listen to alarm port false".
}  // namespace

void PrepareExtension() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  if (!MachineHasExtension()) LoadStandInExtension();
}

tdtext WideHost(const std::string& host) {
  tdtext wide;
  for (char c : host) wide.push_back(static_cast<TDCHAR>(static_cast<unsigned char>(c)));
  return wide;
}

ProbeAnswer Probe(const std::string& host, int32_t timeoutMs) {
  ProbeAnswer answer;
  const tdtext wide = WideHost(host);
  answer.result = ProbeHost(wide.c_str(), timeoutMs, &answer.param, &answer.status);
  return answer;
}

std::string StatusPhrase(uint16_t status) {
  const std::string name = StatusName(status);
  return name.empty() ? StatusWords(status) : StatusWords(status) + ", " + name;
}

std::string NoHostReason(const std::string& host, uint16_t status) {
  return "no controller host at " + host + ":" + std::to_string(kHostPort) + " (" +
         StatusWords(status) + ")";
}

bool CLinkHandle::Open(const std::string& host, int32_t timeoutMs, std::string* error) {
  Close();
  const tdtext wide = WideHost(host);
  const int32_t opened = OpenLink(wide.c_str(), &link_, timeoutMs);
  if (opened == TD_S_OK && link_) {
    InstallRetryLimitOn(link_);
    return true;
  }
  link_ = nullptr;
  *error = "OpenLink on " + host + " returned " + ResultWords(opened);
  return false;
}

void CLinkHandle::Close() {
  if (!link_) return;
  CloseLink(link_);
  link_ = nullptr;
}

CRemoteSession::~CRemoteSession() { Close(); }

bool CRemoteSession::Open(const std::string& host, int32_t timeoutMs, std::string* error) {
  Close();
  const tdtext wide = WideHost(host);
  PrepareExtension();
  InstallRetryLimit(timeoutMs);
  const auto start = std::chrono::steady_clock::now();
  if (InitRemote(wide.c_str(), timeoutMs) == TD_S_OK) {
    open_ = true;
    return true;
  }
  // A connect that took the whole limit timed out; a probe would only wait
  // as long once more.
  if (timeoutMs > 0 &&
      std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) {
    *error = "no controller host at " + host + ":" + std::to_string(kHostPort) +
             " (no answer within " + std::to_string(timeoutMs) + " ms)";
    return false;
  }
  // The library keeps the transport status to itself; a probe tells it.
  const ProbeAnswer probe = Probe(host, timeoutMs);
  if (probe.result != TD_S_OK) {
    *error = NoHostReason(host, probe.status);
    return false;
  }
  // The host answers, so the library may have found no extension library:
  // once more with the stand-in.
  if (LoadStandInExtension() && InitRemote(wide.c_str(), timeoutMs) == TD_S_OK) {
    open_ = true;
    return true;
  }
  *error = "InitRemote on " + host +
           " failed although the host answers (no user-extension library TDUSER.DLL, or port "
           "5568 in use?)";
  return false;
}

int32_t CRemoteSession::Close() {
  if (!open_) return 0;
  open_ = false;
  return UninitRemote();
}

}  // namespace tdctl
