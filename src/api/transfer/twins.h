// The handle twins of the file transfer exports (TwinRule<1000 + N>, called
// by the generated twins). All of them check the connection handle under
// libraryLock and leave it before any other work. Those that talk to the host
// (1421, 1430, 1433, 1434, 1440 to 1442) then hold the handle's connection for
// their work, which runs under the connection's own locks, like every twin.
// Those that work on a transfer (1422 to 1426 and their aliases 1435 to 1439)
// touch only the transfer: it does not belong to the handle, and 1422 or 1425
// may wait for a running transfer whose completion function calls handle
// functions.
#pragma once

#include <cstdint>
#include <utility>

#include "api/core/handle_list.h"
#include "api/core/library.h"
#include "api/handles/twins.h"
#include "api/transfer/work.h"
#include "tdapi/tdapi.h"

namespace td {

// A twin that talks to the host: `Work` on the handle's connection, held
// for the call outside libraryLock; kE_FAIL for a handle that is not open.
template <auto Work>
struct LinkWorkTwin {
  template <int Code, class... A>
  static auto Call(TDLINK handle, A... a) -> decltype(Work(std::declval<CTCPClientLink&>(), a...)) {
    HeldLink link(handle);
    if (!link) return kE_FAIL;
    return Work(*link, a...);
  }
};

// A twin that works on a transfer: the handle is checked under libraryLock,
// `Work` runs on the transfer after the lock was left.
template <auto Work>
struct TransferWorkTwin {
  template <int Code, class... A>
  static Result Call(TDLINK handle, A... a) {
    {
      LibraryLock lock;
      // ValidateLink enters libraryLock again: it is recursive.
      if (ValidateLink(handle) != kS_OK) return kE_FAIL;
    }
    return Work(a...);
  }
};

template <>
struct TwinRule<1421> : LinkWorkTwin<&StartUploadOn> {};
template <>
struct TwinRule<1430> : LinkWorkTwin<&FileRequestOn> {};
template <>
struct TwinRule<1433> : LinkWorkTwin<&RequestDownloadOn> {};
template <>
struct TwinRule<1434> : LinkWorkTwin<&StartDownloadOn> {};
template <>
struct TwinRule<1440> : LinkWorkTwin<&QueryHostFileOf<kQueryType440>> {};
template <>
struct TwinRule<1441> : LinkWorkTwin<&QueryHostFileOf<kQueryType441>> {};
template <>
struct TwinRule<1442> : LinkWorkTwin<&QueryHostFileOf<kQueryType442>> {};

template <>
struct TwinRule<1422> : TransferWorkTwin<&DestroyOne> {};
template <>
struct TwinRule<1423> : TransferWorkTwin<&DoneOf> {};
template <>
struct TwinRule<1424> : TransferWorkTwin<&TotalOf> {};
template <>
struct TwinRule<1425> : TransferWorkTwin<&WaitOne> {};
template <>
struct TwinRule<1426> : TransferWorkTwin<&SetCompletion> {};

}  // namespace td
