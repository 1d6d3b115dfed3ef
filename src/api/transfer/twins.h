// The handle twins of the file transfer exports (TwinRule<1000 + N>, called
// by the generated twins). All of them check the connection handle under
// libraryLock. Those that talk to the host (1421, 1430, 1433, 1434, 1440 to
// 1442) keep the lock for their whole work, like every other twin. Those that
// work on a transfer (1422 to 1426 and their aliases 1435 to 1439) leave it
// before they touch the transfer: the transfer does not belong to the handle,
// and 1422 or 1425 may wait for a running transfer whose completion function
// calls a handle function, which would wait for the lock for ever.
#pragma once

#include <cstdint>

#include "api/core/library.h"
#include "api/handles/twins.h"
#include "api/transfer/work.h"
#include "tdapi/tdapi.h"

namespace td {

// The work of a host-side twin on the validated handle's connection, under
// libraryLock; `failed` for a handle that is not open.
template <class R, class Work>
R OnValidLink(TDLINK handle, R failed, Work work) {
  LibraryLock lock;
  if (ValidateLink(handle) != kS_OK) return failed;
  return work(*static_cast<CTCPClientLink*>(handle));
}

// True when the handle is open; the lock is left again on return.
inline bool LinkIsOpen(TDLINK handle) {
  LibraryLock lock;
  return ValidateLink(handle) == kS_OK;
}

template <>
struct TwinRule<1421> {
  template <int Code>
  static Result Call(TDLINK handle, TDTRANSFER* out, const tdchar* local, const tdchar* remote,
                     TdTransferDoneFn done) {
    return OnValidLink(handle, kE_FAIL, [&](CTCPClientLink& l) {
      return StartUploadOn(l, out, local, remote, done);
    });
  }
};

template <>
struct TwinRule<1434> {
  template <int Code>
  static Result Call(TDLINK handle, TDTRANSFER* out, const tdchar* local, const tdchar* remote,
                     TdTransferDoneFn done) {
    return OnValidLink(handle, kE_FAIL, [&](CTCPClientLink& l) {
      return StartDownloadOn(l, out, local, remote, done);
    });
  }
};

template <>
struct TwinRule<1433> {
  template <int Code>
  static int32_t Call(TDLINK handle, TDTRANSFER* out, int32_t value, const tdchar* local,
                      TdTransferDoneFn done) {
    return OnValidLink(handle, kE_FAIL, [&](CTCPClientLink& l) {
      return RequestDownloadOn(l, out, value, local, done);
    });
  }
};

template <>
struct TwinRule<1430> {
  template <int Code>
  static int32_t Call(TDLINK handle, int32_t value) {
    return OnValidLink(handle, kE_FAIL, [&](CTCPClientLink& l) { return FileRequestOn(l, value); });
  }
};

// 1440, 1441, 1442: the host file query of packet type `Type`.
template <uint16_t Type>
struct HostFileTwin {
  template <int Code>
  static Result Call(TDLINK handle, const tdchar* path, uint32_t* answer, uint16_t* status) {
    return OnValidLink(handle, kE_FAIL, [&](CTCPClientLink& l) {
      return QueryHostFileOn(l, Type, path, answer, status);
    });
  }
};

template <>
struct TwinRule<1440> : HostFileTwin<kQueryType440> {};
template <>
struct TwinRule<1441> : HostFileTwin<kQueryType441> {};
template <>
struct TwinRule<1442> : HostFileTwin<kQueryType442> {};

// 1422 to 1426: the transfer's function once the handle proved open, outside
// libraryLock.
template <class... A>
struct TransferTwin {
  template <Result (*Work)(TDTRANSFER, A...)>
  static Result On(TDLINK handle, TDTRANSFER transfer, A... a) {
    if (!LinkIsOpen(handle)) return kE_FAIL;
    return Work(transfer, a...);
  }
};

template <>
struct TwinRule<1422> {
  template <int Code>
  static Result Call(TDLINK handle, TDTRANSFER t) {
    return TransferTwin<>::On<&DestroyOne>(handle, t);
  }
};

template <>
struct TwinRule<1423> {
  template <int Code>
  static Result Call(TDLINK handle, TDTRANSFER t, uint32_t* bytes) {
    return TransferTwin<uint32_t*>::On<&DoneOf>(handle, t, bytes);
  }
};

template <>
struct TwinRule<1424> {
  template <int Code>
  static Result Call(TDLINK handle, TDTRANSFER t, uint32_t* bytes) {
    return TransferTwin<uint32_t*>::On<&TotalOf>(handle, t, bytes);
  }
};

template <>
struct TwinRule<1425> {
  template <int Code>
  static Result Call(TDLINK handle, TDTRANSFER t) {
    return TransferTwin<>::On<&WaitOne>(handle, t);
  }
};

template <>
struct TwinRule<1426> {
  template <int Code>
  static Result Call(TDLINK handle, TDTRANSFER t, TdTransferDoneFn done) {
    return TransferTwin<TdTransferDoneFn>::On<&SetCompletion>(handle, t, done);
  }
};

}  // namespace td
