// Background file transfers: each upload or download runs on a worker thread
// of its own, over a connection of its own to the port the host named for it.
// The transfer handle handed to the application is the address of the
// CTCPFileClientBase.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "transport/client.h"
#include "transport/worker.h"

namespace td {

// Completion functions are application functions with the calling
// convention of the library's exports.
#if defined(_WIN32)
#  define TD_TRANSFER_CALL __stdcall
#else
#  define TD_TRANSFER_CALL
#endif

// Called once when a transfer has ended: (transfer handle, result widened to
// 32 bits). Its result is not used.
using TransferCompletion = void(TD_TRANSFER_CALL*)(void* transfer, int32_t result);

// Packet types of the file transfer.
constexpr uint16_t kPacketUpload =
    32;  // set-up of an upload; on the transfer connection: go / received
constexpr uint16_t kPacketDownload = 33;       // set-up of a download; the file frame itself
constexpr uint16_t kPacketFileRequest = 48;    // a value for the host, answered in param
constexpr uint16_t kPacketRequestedFile = 49;  // asks the host which file to download

// Param of the library's type-32 frames on a download's connection.
constexpr uint32_t kDownloadGo = 1;        // send the file now
constexpr uint32_t kDownloadReceived = 0;  // the file arrived and is stored

// A download's local path has room for this many UTF-16 characters, the
// terminating zero included.
constexpr size_t kLocalPathRoom = 1024;

// The common part of uploads and downloads. Destroy only through
// DestroyTransfer, which waits for a running body first.
class CTCPFileClientBase : public CThread, public CTCPFunctionClient {
 public:
  CTCPFileClientBase();
  ~CTCPFileClientBase() override;

  // Allows the start only on a connected object (and tells OnConfirmRetry).
  void OnBeforeStart(bool* veto) override;
  // 0: the CThread part does not wait by itself; DestroyTransfer does.
  void GetWaitTimeout(int* ms) override;

  // File bytes moved so far; written by the worker, read without a lock.
  std::atomic<uint32_t> bytesDone{0};
  // The file's size: measured for an upload, announced by the host for a download.
  uint32_t bytesTotal = 0;
  // 0 on success, else a transport status or (upload) the host's result code.
  uint16_t result = 0;
};

// An upload: sends its local file as the file frame and takes the host's
// result from the answer's length field.
class CTCPFileSendClient : public CTCPFileClientBase {
 public:
  CTCPFileSendClient();
  // Closes the file if one is open.
  ~CTCPFileSendClient() override;

  // Opens `path` for reading and measures it (bytesTotal; bytesDone and result
  // 0). False, with no file open, when it cannot be opened or measured or is
  // larger than a frame can carry (4 GiB − 1 bytes).
  bool OpenFile(const tdchar* path);
  // The upload body; leaves result, closes the file and the connection.
  void Run() override;

  platform::FileHandle file = nullptr;
};

// A download: asks for the file whose frame header is already pending, stores
// it and acknowledges it.
class CTCPFileDownloadClient : public CTCPFileClientBase {
 public:
  CTCPFileDownloadClient();
  // Closes the file and the connection if a file is open.
  ~CTCPFileDownloadClient() override;

  // Creates or empties `path` for writing; bytesTotal = total, bytesDone and
  // result 0, localPath = path. False when the path does not fit localPath
  // (1024 characters or more) or the file cannot be created.
  bool OpenFile(const tdchar* path, uint32_t total);
  // The download body: go frame, the file frame into the file (free space
  // checked on the local path's volume), file closed, "received" frame. A
  // write or close failure of the local file gives TCP_FILE_READ and no
  // "received" frame. Closes the file and the connection.
  void Run() override;

  platform::FileHandle file = nullptr;
  tdchar localPath[kLocalPathRoom] = {};
};

// The ProgressFn of the transfers: stores `done` in the owning transfer's bytesDone.
void TransferProgress(CTCPFunction* endpoint, uint32_t done, uint32_t total);
// The finishHook of the transfers: calls the completion function in context, if any.
void TransferFinished(CThread* thread);

// Frees a transfer (null: nothing). A running body is awaited first, and its
// completion call with it; called from inside the completion function on the
// worker thread it frees at once, since the body has returned and the thread
// touches the object no more.
void DestroyTransfer(CTCPFileClientBase* transfer);
// Waits for the end (CThread::WaitForEnd): the completion function then runs
// on this thread, unless it already ran on the worker.
bool WaitTransfer(CTCPFileClientBase* transfer);
// context = completion; finishHook = TransferFinished.
void SetTransferCallback(CTCPFileClientBase* transfer, TransferCompletion completion);
uint32_t GetTransferDone(const CTCPFileClientBase* transfer);
uint32_t GetTransferTotal(const CTCPFileClientBase* transfer);

}  // namespace td
