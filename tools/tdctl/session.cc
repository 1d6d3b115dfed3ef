#include "tools/tdctl/session.h"

#include <chrono>

#include "tdapi/tdapi.h"
#include "tools/tdctl/call_limit.h"
#include "tools/tdctl/extension.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

std::string Where(const std::string& host) { return host + ":" + std::to_string(kHostPort); }

Trouble Failure(std::string reason, int exitCode) {
  Trouble trouble;
  trouble.reason = std::move(reason);
  trouble.exitCode = exitCode;
  return trouble;
}

// One InitRemote, with UninitRemote after a failure: a failed
// InitRemote leaves what it opened open.
bool InitOnce(const tdtext& host, int32_t timeoutMs) {
  if (InitRemote(host.c_str(), timeoutMs) == TD_S_OK) return true;
  UninitRemote();
  return false;
}

}  // namespace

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

Trouble NoAnswerTrouble(const std::string& host, int32_t timeoutMs) {
  return Failure("no answer from " + Where(host) + " within " + std::to_string(timeoutMs) + " ms",
                 kExitTimedOut);
}

Trouble NoHostTrouble(const std::string& host, int32_t timeoutMs, uint16_t status) {
  switch (status) {
    case TCP_REFUSED:
      return Failure("host " + Where(host) + " refused the connection", kExitNoHost);
    case TCP_WAIT_TIMEOUT:
    case TCP_RECV_TIMEOUT:
      return NoAnswerTrouble(host, timeoutMs);
    case TCP_BAD_TYPE:
      return Failure(Where(host) + " answers, but not as a controller host", kExitNoHost);
    default:
      return Failure("no controller host at " + Where(host) + " (" + StatusWords(status) + ")",
                     kExitNoHost);
  }
}

bool CLinkHandle::Open(const std::string& host, int32_t timeoutMs, Trouble* trouble) {
  Close();
  const tdtext wide = WideHost(host);
  const int32_t opened = OpenLink(wide.c_str(), &link_, timeoutMs);
  if (opened == TD_S_OK && link_) {
    InstallRetryLimitOn(link_);
    return true;
  }
  link_ = nullptr;
  const ProbeAnswer probe = Probe(host, timeoutMs);
  if (probe.result != TD_S_OK) {
    *trouble = NoHostTrouble(host, timeoutMs, probe.status);
  } else {
    *trouble = Failure("OpenLink on " + host + " returned " + ResultWords(opened), kExitFailed);
    trouble->result = opened;
  }
  return false;
}

void CLinkHandle::Close() {
  if (!link_) return;
  CloseLink(link_);
  link_ = nullptr;
}

CRemoteSession::~CRemoteSession() { Close(); }

bool CRemoteSession::Open(const std::string& host, int32_t timeoutMs, Trouble* trouble) {
  Close();
  const tdtext wide = WideHost(host);
  const std::string variableTrouble = PrepareExtension();
  if (!variableTrouble.empty()) {
    *trouble = Failure("no InitRemote on " + host + ": " + variableTrouble, kExitFailed);
    return false;
  }
  InstallRetryLimit(timeoutMs);
  const auto start = std::chrono::steady_clock::now();
  if (InitOnce(wide, timeoutMs)) {
    open_ = true;
    return true;
  }
  // A connect that took the whole limit timed out; a probe would only wait
  // as long once more.
  if (timeoutMs > 0 &&
      std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) {
    *trouble = NoAnswerTrouble(host, timeoutMs);
    return false;
  }
  // The library keeps the transport status to itself; a probe tells it.
  const ProbeAnswer probe = Probe(host, timeoutMs);
  if (probe.result != TD_S_OK) {
    *trouble = NoHostTrouble(host, timeoutMs, probe.status);
    return false;
  }
  // The host answers, so the library found no extension it could use. The
  // build's reference extension serves a machine that has none.
  const std::string why = ExtensionTrouble();
  if (LoadBuildExtension() && InitOnce(wide, timeoutMs)) {
    open_ = true;
    return true;
  }
  *trouble =
      Failure("InitRemote on " + host + " failed although the host answers: " +
                  (why.empty() ? "the user-extension library could not be initialised" : why),
              kExitFailed);
  return false;
}

int32_t CRemoteSession::Close() {
  if (!open_) return 0;
  open_ = false;
  return UninitRemote();
}

}  // namespace tdctl
