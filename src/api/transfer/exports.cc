// The file transfer exports on globalLink. Starting a transfer and the
// requests 48 and 49 need remote mode; the host file queries ask the host of
// globalLink in any state; the transfer functions need no state at all.
#include "api/core/library.h"
#include "api/transfer/work.h"
#include "filexfer/transfer.h"
#include "tdapi/tdapi.h"

namespace td {
namespace {

// The plain ordinals that talk to the host go there only in remote mode.
bool RemoteReady() {
  // Both flags are needed: a local initialisation sets only the first, and a failed InitRemote in
  // remote mode clears the first while the second stays set.
  const LibraryState& lib = Library();
  return lib.Initialised() && lib.Remote();
}

}  // namespace
}  // namespace td

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL UploadFile(TDTRANSFER* transfer,
                                                       const TDCHAR* localPath,
                                                       const TDCHAR* remotePath,
                                                       TdTransferDoneFn completion) {
  if (!td::RemoteReady()) return td::kE_FAIL;
  return td::StartUploadOn(td::GlobalLink(), transfer, localPath, remotePath, completion);
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL DownloadFile(TDTRANSFER* transfer,
                                                         const TDCHAR* localPath,
                                                         const TDCHAR* remotePath,
                                                         TdTransferDoneFn completion) {
  if (!td::RemoteReady()) return td::kE_FAIL;
  return td::StartDownloadOn(td::GlobalLink(), transfer, localPath, remotePath, completion);
}

extern "C" TDAPI_EXPORT int32_t TDAPI_CALL DownloadRequestedFile(TDTRANSFER* transfer,
                                                                 int32_t value,
                                                                 const TDCHAR* localPath,
                                                                 TdTransferDoneFn completion) {
  if (!td::RemoteReady()) return td::kE_FAIL;
  return td::RequestDownloadOn(td::GlobalLink(), transfer, value, localPath, completion);
}

extern "C" TDAPI_EXPORT int32_t TDAPI_CALL QueryFileRequest(int32_t value) {
  if (!td::RemoteReady()) return td::kE_FAIL;
  return td::FileRequestOn(td::GlobalLink(), value);
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL DestroyTransfer(TDTRANSFER transfer) {
  return td::DestroyOne(transfer);
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL GetTransferDone(TDTRANSFER transfer, uint32_t* bytes) {
  return td::DoneOf(transfer, bytes);
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL GetTransferTotal(TDTRANSFER transfer, uint32_t* bytes) {
  return td::TotalOf(transfer, bytes);
}

// Takes no libraryLock, so a completion function that runs during the wait can still call exports
// that need that lock.
extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL WaitTransfer(TDTRANSFER transfer) {
  return td::WaitOne(transfer);
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL SetTransferCallback(TDTRANSFER transfer,
                                                                TdTransferDoneFn completion) {
  return td::SetCompletion(transfer, completion);
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL QueryHostFileType2(const TDCHAR* path, uint32_t* answer,
                                                               uint16_t* status) {
  return td::QueryHostFileOf<td::kQueryType440>(td::GlobalLink(), path, answer, status);
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL QueryHostFileType3(const TDCHAR* path, uint32_t* answer,
                                                               uint16_t* status) {
  return td::QueryHostFileOf<td::kQueryType441>(td::GlobalLink(), path, answer, status);
}

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL QueryHostFileType4(const TDCHAR* path, uint32_t* answer,
                                                               uint16_t* status) {
  return td::QueryHostFileOf<td::kQueryType442>(td::GlobalLink(), path, answer, status);
}
