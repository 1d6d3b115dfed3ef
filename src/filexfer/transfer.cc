#include "filexfer/transfer.h"

#include "filexfer/stream.h"
#include "platform/thread.h"

namespace td {

namespace {

// Closes a transfer's local file; false when its buffered bytes could not be
// written out.
bool CloseLocalFile(platform::FileHandle& file) {
  const bool ok = platform::FileClose(file);
  file = nullptr;
  return ok;
}

}  // namespace

CTCPFileClientBase::CTCPFileClientBase() = default;
CTCPFileClientBase::~CTCPFileClientBase() = default;

void CTCPFileClientBase::OnBeforeStart(bool* veto) {
  const bool up = IsConnected();
  OnConfirmRetry(up ? 1 : 0);
  if (!up) *veto = true;
}

void CTCPFileClientBase::GetWaitTimeout(int* ms) { *ms = 0; }

CTCPFileSendClient::CTCPFileSendClient() = default;

CTCPFileSendClient::~CTCPFileSendClient() {
  if (file) CloseLocalFile(file);
}

bool CTCPFileSendClient::OpenFile(const tdchar* path) {
  if (file) CloseLocalFile(file);
  file = platform::FileOpenRead(path);
  if (!file) return false;
  uint64_t size = 0;
  if (!platform::FileMeasure(file, &size) || size > 0xFFFFFFFFu) {
    CloseLocalFile(file);
    return false;
  }
  bytesTotal = static_cast<uint32_t>(size);
  bytesDone = 0;
  result = 0;
  return true;
}

void CTCPFileSendClient::Run() {
  result = SendFileStream(*this, kPacketDownload, file, nullptr, TransferProgress);
  if (result == TCP_OK) {
    // The host's answer: its length field is the result; a length of 0 makes
    // ReceiveFrame take the trailer as well, any other leaves the rest unread.
    uint16_t type = 0;
    uint32_t length = 0;
    const Status s = ReceiveFrame(&type, nullptr, 0, &length, nullptr, nullptr);
    result = s != TCP_OK ? s : static_cast<uint16_t>(length);
  }
  CloseLocalFile(file);
  Close();
}

CTCPFileDownloadClient::CTCPFileDownloadClient() = default;

CTCPFileDownloadClient::~CTCPFileDownloadClient() {
  if (file) {
    CloseLocalFile(file);
    Close();
  }
}

bool CTCPFileDownloadClient::OpenFile(const tdchar* path, uint32_t total) {
  if (file) CloseLocalFile(file);
  const size_t length = TextLength(path);
  if (!path || length >= kLocalPathRoom) return false;
  file = platform::FileOpenWrite(path);
  if (!file) return false;
  bytesTotal = total;
  bytesDone = 0;
  for (size_t i = 0; i <= length; ++i) localPath[i] = path[i];
  result = 0;
  return true;
}

void CTCPFileDownloadClient::Run() {
  result = SendFrame(kPacketUpload, nullptr, 0, kDownloadGo, nullptr);
  if (result == TCP_OK) {
    uint16_t type = 0;
    result = ReceiveFileStream(*this, file, nullptr, &type, nullptr, localPath, TransferProgress);
  }
  // The file is written out before the host hears it arrived.
  const bool stored = CloseLocalFile(file);
  if (result == TCP_OK && !stored) result = TCP_FILE_READ;
  if (result == TCP_OK) result = SendFrame(kPacketUpload, nullptr, 0, kDownloadReceived, nullptr);
  Close();
}

void TransferProgress(CTCPFunction* endpoint, uint32_t done, uint32_t total) {
  static_cast<CTCPFileClientBase*>(endpoint)->bytesDone = done;
}

void TransferFinished(CThread* thread) {
  auto* transfer = static_cast<CTCPFileClientBase*>(thread);
  auto completion = reinterpret_cast<TransferCompletion>(transfer->context);
  if (completion) completion(static_cast<void*>(transfer), transfer->result);
}

void DestroyTransfer(CTCPFileClientBase* transfer) {
  if (!transfer) return;
  // Another thread waits for the whole thread procedure, completion call
  // included. The worker itself gets here only from its completion call,
  // after which its procedure no longer touches the object.
  if (transfer->threadHandle && platform::CurrentThreadId() != transfer->threadId)
    platform::WaitForThread(transfer->threadHandle, platform::kWaitInfinite);
  delete transfer;
}

bool WaitTransfer(CTCPFileClientBase* transfer) { return transfer->WaitForEnd(); }

void SetTransferCallback(CTCPFileClientBase* transfer, TransferCompletion completion) {
  transfer->context = reinterpret_cast<void*>(completion);
  transfer->finishHook = TransferFinished;
}

uint32_t GetTransferDone(const CTCPFileClientBase* transfer) { return transfer->bytesDone; }

uint32_t GetTransferTotal(const CTCPFileClientBase* transfer) { return transfer->bytesTotal; }

}  // namespace td
