// Connection handles: one connection object per handle, independent of
// globalLink and of the library's state. Every function holds libraryLock
// from start to end, the connect or transaction included.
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

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL OpenLink(const TDCHAR* host, TDLINK* handle, int32_t timeoutMs) {
  LibraryLock lock;
  td::LibraryState& lib = Library();
  lib.RaiseCount();
  const std::string narrow = td::platform::WideToAnsi(host);
  std::unique_ptr<td::CTCPClientLink> link(new (std::nothrow) td::CTCPClientLink);
  if (link) {
    link->SetTimeout(td::kOpenConnectTimeoutMs);
    if (link->Connect(narrow.c_str()) == td::kS_OK) {
      if (handle) *handle = link.get();
      link->SetTimeout(timeoutMs);
      Handles().Add(std::move(link));
      return td::kS_OK;
    }
  }
  lib.LowerCount();
  if (handle) *handle = nullptr;
  return td::kE_FAIL;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL CloseLink(TDLINK handle) {
  LibraryLock lock;
  if (!Handles().Find(handle)) return td::kE_FAIL;
  Library().LowerCount();
  Handles().Destroy(handle);
  return td::kS_OK;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL ValidateLink(TDLINK handle) {
  LibraryLock lock;
  return Handles().Find(handle) ? td::kS_OK : td::kE_FAIL;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL ReconnectLink(TDLINK handle, const TDCHAR* host) {
  LibraryLock lock;
  td::CTCPClientLink* link = Handles().Find(handle);
  if (!link) return td::kE_FAIL;
  if (link->IsConnected()) return td::kS_OK;
  // With the handle's own wait limit, not the first connect's.
  const std::string narrow = td::platform::WideToAnsi(host);
  return link->Connect(narrow.c_str());
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL DisconnectLink(TDLINK handle) {
  LibraryLock lock;
  td::CTCPClientLink* link = Handles().Find(handle);
  if (!link) return td::kE_FAIL;
  link->Disconnect();
  return td::kS_OK;
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL IsLinkConnected(TDLINK handle, int32_t* connected) {
  LibraryLock lock;
  if (connected) *connected = 0;
  td::CTCPClientLink* link = Handles().Find(handle);
  if (!link) return td::kE_FAIL;
  if (connected && link->IsConnected()) *connected = 1;
  return td::kS_OK;
}
