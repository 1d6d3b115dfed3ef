// Remote mode: initialising against a controller host through globalLink,
// reporting and ending that mode, probing a host without touching the
// library's state, and the application's retry functions.
#include <string>

#include "api/core/library.h"
#include "api/core/lifecycle.h"
#include "api/remote/retry_adapters.h"
#include "api/subobjects/subobjects.h"
#include "connection/link.h"
#include "platform/text.h"
#include "tdapi/tdapi.h"
#include "transport/client.h"
#include "transport/frame.h"

namespace td {
namespace {

// ProbeHost's answer when the host answered with a frame of another type.
constexpr uint16_t kProbeWrongType = 0x8000;

}  // namespace
}  // namespace td

using td::GlobalLink;
using td::Library;
using td::LibraryState;

// Every call connects anew; the count is raised whatever it was.
extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL InitRemote(const TDCHAR* host, int32_t timeoutMs) {
  LibraryState& lib = Library();
  td::CTCPClientLink& link = GlobalLink();
  lib.RaiseCount();
  if (timeoutMs > 0) link.SetTimeout(timeoutMs);
  link.ArmHooks();
  const std::string narrow = td::platform::WideToAnsi(host);
  if (link.Connect(narrow.c_str()) != td::kS_OK) {
    // A library in Remote that loses its host stops sending calls there.
    if (lib.Remote()) lib.SetInitialised(false);
    lib.LowerCount();
    return td::kE_FAIL;
  }
  if (!td::EnsureExtensionLoaded(lib)) {
    lib.LowerCount();
    return td::kE_FAIL;
  }
  lib.SetRemote(true);
  lib.SetInitialised(true);
  return td::kS_OK;
}

// Outside Remote only isRemote (0) is written. A capacity smaller than the
// address with its terminator gets the address cut, without terminator.
extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL GetRemoteInfo(int32_t* isRemote, TDCHAR* buffer,
                                                          int32_t capacity, int32_t* length) {
  LibraryState& lib = Library();
  const int32_t remote = lib.Initialised() && lib.Remote() ? 1 : 0;
  if (isRemote) *isRemote = remote;
  if (!remote) return td::kS_OK;
  const td::tdchar* address = GlobalLink().CommandClient().GetAddressW();
  const int32_t chars = static_cast<int32_t>(td::TextLength(address)) + 1;
  if (!buffer) {
    if (length) *length = chars;
    return td::kS_OK;
  }
  const int32_t n = capacity <= 0 ? 0 : (capacity < chars ? capacity : chars);
  if (length) *length = n;
  for (int32_t i = 0; i < n; ++i) buffer[i] = address ? address[i] : 0;
  return td::kS_OK;
}

// Releases the host's sub-objects, ascending by index, then the connection.
extern "C" TDAPI_EXPORT int32_t TDAPI_CALL UninitRemote(void) {
  LibraryState& lib = Library();
  lib.LowerCount();
  td::CTCPClientLink* built = td::BuiltGlobalLink();
  if (!built) {  // never used: no object on the host, no connection
    lib.SetRemote(false);
    return 0;
  }
  td::CTCPClientLink& link = *built;
  for (int index = 1; index < td::kSubObjectCount; ++index) {
    if (lib.remoteObjectIds[index] == 0) continue;
    td::LinkCommand<td::kReleaseObjectCommand>(link, lib.remoteObjectIds[index]);  // result unused
    lib.remoteObjectIds[index] = 0;
    lib.remoteObjectInUse[index] = 0;
  }
  const int32_t closed = link.Disconnect();
  lib.SetRemote(false);
  return closed;
}

extern "C" TDAPI_EXPORT int32_t TDAPI_CALL IsRemoteConnected(void) {
  return Library().Remote() && GlobalLink().IsConnected() ? 1 : 0;
}

// A client of its own: the library's state and globalLink stay untouched.
extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL ProbeHost(const TDCHAR* host, int32_t timeoutMs,
                                                      uint32_t* param, uint16_t* status) {
  td::Result result = td::kE_FAIL;
  td::Status st;
  {
    td::CTCPFunctionClient client;
    client.SetTimeout(timeoutMs);
    const std::string narrow = td::platform::WideToAnsi(host);
    st = client.Connect(narrow.c_str(), td::kCommandPort);
    if (st == TCP_OK) st = client.SendFrame(td::kPacketProbe, nullptr, 0, 0, nullptr);
    uint16_t type = 0;
    uint32_t length = 0;
    if (st == TCP_OK) st = client.ReceiveFrame(&type, nullptr, 0, &length, param, nullptr);
    if (st == TCP_OK) {
      if (type == td::kPacketProbe)
        result = td::kS_OK;
      else
        st = td::kProbeWrongType;
    }
    client.Close();
  }
  if (status) *status = st;
  return result;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL SetRetryingCallback(TdRetryingFn fn) {
  td::UseRetrying(GlobalLink(), fn);
  return td::kS_OK;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL SetRetriedCallback(TdRetriedFn fn) {
  td::UseRetried(GlobalLink(), fn);
  return td::kS_OK;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL SetConfirmRetryCallback(TdConfirmRetryFn fn) {
  td::UseConfirmRetry(GlobalLink(), fn);
  return td::kS_OK;
}
