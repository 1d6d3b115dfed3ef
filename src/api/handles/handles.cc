// Connection handles: one connection object per handle, independent of
// globalLink and of the library's state. libraryLock guards only the list:
// a function finds its handle under the lock, holds the object, and talks to
// the host after leaving it, so handles never wait for each other.
#include <memory>
#include <new>
#include <string>

#include "api/core/handle_list.h"
#include "api/core/library.h"
#include "platform/text.h"
#include "tdapi/tdapi.h"

namespace td {
namespace {

// The first connect of a handle waits no longer than this, whatever wait
// limit the caller gives for later use: a host that does not answer is
// given up quickly.
constexpr int kOpenConnectTimeoutMs = 100;

}  // namespace
}  // namespace td

using td::Handles;
using td::Library;
using td::LibraryLock;

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL OpenLink(const TDCHAR* host, TDLINK* handle,
                                                     int32_t timeoutMs) {
  td::LibraryState& lib = Library();
  lib.RaiseCount();
  const std::string narrow = td::platform::WideToAnsi(host);
  // Made and connected outside libraryLock: the connect waits for the host.
  td::LinkRef link = Handles().NewLink();
  if (link) {
    link->SetTimeout(td::kOpenConnectTimeoutMs);
    if (link->Connect(narrow.c_str()) == td::kS_OK) {
      link->SetTimeout(timeoutMs);
      if (handle) *handle = link.get();
      LibraryLock lock;
      Handles().Add(std::move(link));
      return td::kS_OK;
    }
  }
  lib.LowerCount();
  if (handle) *handle = nullptr;
  return td::kE_FAIL;
}

// The handle leaves the list at once; a call still running on it is ended
// and frees the object when it returns.
extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL CloseLink(TDLINK handle) {
  td::LinkRef link;
  {
    LibraryLock lock;
    link = Handles().Remove(handle);
    if (!link) return td::kE_FAIL;
    Library().LowerCount();
  }
  link->StopCalls();
  return td::kS_OK;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL ValidateLink(TDLINK handle) {
  LibraryLock lock;
  return Handles().Find(handle) ? td::kS_OK : td::kE_FAIL;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL ReconnectLink(TDLINK handle, const TDCHAR* host) {
  td::HeldLink link(handle);
  if (!link) return td::kE_FAIL;
  if (link->IsConnected()) return td::kS_OK;
  // With the handle's own wait limit, not the first connect's.
  const std::string narrow = td::platform::WideToAnsi(host);
  return link->Connect(narrow.c_str());
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL DisconnectLink(TDLINK handle) {
  td::HeldLink link(handle);
  if (!link) return td::kE_FAIL;
  link->Disconnect();
  return td::kS_OK;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL IsLinkConnected(TDLINK handle, int32_t* connected) {
  if (connected) *connected = 0;
  td::HeldLink link(handle);
  if (!link) return td::kE_FAIL;
  if (connected && link->IsConnected()) *connected = 1;
  return td::kS_OK;
}
