#include "api/transfer/work.h"

#include <type_traits>

#include "filexfer/setup.h"
#include "filexfer/transfer.h"

namespace td {
namespace {

// The public completion type is the core's: the same arguments and calling
// convention, so the application's function is stored as it is given.
static_assert(std::is_same<TdTransferDoneFn, TransferCompletion>::value,
              "TdTransferDoneFn must be the transfers' completion type");

// The handle is the CTCPFileClientBase part of the transfer (not the address
// of the derived object), as the completion function receives it.
TDTRANSFER Handed(CTCPFileClientBase* transfer) { return static_cast<void*>(transfer); }
CTCPFileClientBase* Taken(TDTRANSFER transfer) {
  return static_cast<CTCPFileClientBase*>(transfer);
}

}  // namespace

Result StartUploadOn(CTCPClientLink& link, TDTRANSFER* out, const tdchar* localPath,
                     const tdchar* remotePath, TdTransferDoneFn completion) {
  if (!out) return kE_FAIL;
  CTCPFileClientBase* t =
      link.WithCommandClient([&](CTCPFunctionClient& client, CStopGroup& stops) {
        return StartUpload(client, localPath, remotePath, completion, &stops);
      });
  *out = Handed(t);
  return t ? kS_OK : kE_FAIL;
}

Result StartDownloadOn(CTCPClientLink& link, TDTRANSFER* out, const tdchar* localPath,
                       const tdchar* remotePath, TdTransferDoneFn completion) {
  if (!out) return kE_FAIL;
  CTCPFileClientBase* t =
      link.WithCommandClient([&](CTCPFunctionClient& client, CStopGroup& stops) {
        return StartDownload(client, localPath, remotePath, completion, &stops);
      });
  *out = Handed(t);
  return t ? kS_OK : kE_FAIL;
}

int32_t RequestDownloadOn(CTCPClientLink& link, TDTRANSFER* out, int32_t value,
                          const tdchar* localPath, TdTransferDoneFn completion) {
  if (!out) return 1;
  CTCPFileClientBase* t = nullptr;
  const int answer = link.WithCommandClient([&](CTCPFunctionClient& client, CStopGroup& stops) {
    return RequestDownload(client, &t, static_cast<uint32_t>(value), localPath, completion, &stops);
  });
  if (answer == 0) *out = Handed(t);
  return answer;
}

int32_t FileRequestOn(CTCPClientLink& link, int32_t value) {
  return static_cast<int32_t>(
      link.WithCommandClient([&](CTCPFunctionClient& client, CStopGroup& stops) {
        return QueryFileRequest(client, static_cast<uint32_t>(value), &stops);
      }));
}

Result QueryHostFileOn(CTCPClientLink& link, uint16_t type, const tdchar* path, uint32_t* answer,
                       uint16_t* status) {
  uint32_t a = 0;
  uint16_t s = TCP_OK;
  const Result result = link.WithCommandClient([&](CTCPFunctionClient& client, CStopGroup& stops) {
    return QueryHostFile(client, type, path, &a, &s, &stops);
  });
  if (answer && result == kS_OK) *answer = a;
  if (status) *status = s;
  return result;
}

Result DestroyOne(TDTRANSFER transfer) {
  // Inside namespace td the unqualified name finds td's function, not the export of the same name,
  // which would lead back here.
  DestroyTransfer(Taken(transfer));
  return kS_OK;
}

Result DoneOf(TDTRANSFER transfer, uint32_t* bytes) {
  // Both pointers are checked before the transfer is read, so *bytes changes only together with
  // kS_OK.
  if (!transfer || !bytes) return kE_FAIL;
  *bytes = GetTransferDone(Taken(transfer));
  return kS_OK;
}

Result TotalOf(TDTRANSFER transfer, uint32_t* bytes) {
  if (!transfer || !bytes) return kE_FAIL;
  *bytes = GetTransferTotal(Taken(transfer));
  return kS_OK;
}

Result WaitOne(TDTRANSFER transfer) {
  if (!transfer) return kE_FAIL;
  return WaitTransfer(Taken(transfer)) ? kS_OK : kE_FAIL;
}

Result SetCompletion(TDTRANSFER transfer, TdTransferDoneFn completion) {
  if (!transfer) return kE_FAIL;
  // A null completion is passed on as it is; only a null transfer is refused.
  SetTransferCallback(Taken(transfer), completion);
  return kS_OK;
}

}  // namespace td
