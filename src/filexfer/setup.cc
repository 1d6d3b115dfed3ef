#include "filexfer/setup.h"

#include <memory>

#include "filexfer/stream.h"

namespace td {

namespace {

// Reply param bits 0-7: 0 when the host accepts; bits 16-31: the port.
constexpr uint32_t kAcceptMask = 0xFF;
constexpr int kPortShift = 16;

// Deletes a transfer that never started (no thread to wait for).
struct TransferDeleter {
  void operator()(CTCPFileClientBase* transfer) const { DestroyTransfer(transfer); }
};
template <typename T>
using TransferPtr = std::unique_ptr<T, TransferDeleter>;

// The path as a frame payload: 2 bytes per character, no terminating zero.
uint32_t PathBytes(const tdchar* path) {
  return static_cast<uint32_t>(TextLength(path) * sizeof(tdchar));
}

// The set-up exchange of `type` on the command client, then the transfer's
// own connection to the port the host names. False on any failure.
bool SetUp(CTCPFunctionClient& command, uint16_t type, const tdchar* remotePath,
           CTCPFileClientBase& transfer, const StopGroupMember& member) {
  if (!member.Live()) return false;  // stopped before: no traffic
  uint16_t replyType = 0;
  uint32_t replyLength = 0;
  uint32_t param = 0;
  if (command.Exchange(type, remotePath, PathBytes(remotePath), &replyType, nullptr, 0,
                       &replyLength, &param) != TCP_OK)
    return false;
  if (replyType != type || (param & kAcceptMask) != 0) return false;
  const int port = static_cast<int>(param >> kPortShift);
  return transfer.ConnectW(command.GetAddressW(), port) == TCP_OK;
}

// Installs the completion function and starts the body, once the start no
// longer waits on the transfer's connection: a running transfer is nobody's
// to stop. A stop that came first ends the start instead.
bool Launch(CTCPFileClientBase& transfer, TransferCompletion completion, StopGroupMember& member) {
  member.Leave();
  if (!member.Live()) return false;
  SetTransferCallback(&transfer, completion);
  return transfer.Start();
}

}  // namespace

CTCPFileSendClient* StartUpload(CTCPFunctionClient& command, const tdchar* localPath,
                                const tdchar* remotePath, TransferCompletion completion,
                                CStopGroup* stops) {
  TransferPtr<CTCPFileSendClient> transfer(new CTCPFileSendClient);
  if (!transfer->OpenFile(localPath)) return nullptr;
  StopGroupMember member(stops, *transfer);
  if (!SetUp(command, kPacketUpload, remotePath, *transfer, member)) return nullptr;
  if (!Launch(*transfer, completion, member)) return nullptr;
  return transfer.release();
}

CTCPFileDownloadClient* StartDownload(CTCPFunctionClient& command, const tdchar* localPath,
                                      const tdchar* remotePath, TransferCompletion completion,
                                      CStopGroup* stops) {
  if (!localPath || TextLength(localPath) >= kLocalPathRoom) return nullptr;
  TransferPtr<CTCPFileDownloadClient> transfer(new CTCPFileDownloadClient);
  StopGroupMember member(stops, *transfer);
  if (!SetUp(command, kPacketDownload, remotePath, *transfer, member)) return nullptr;
  // Only the header: the host sends it as soon as the connection stands and
  // the rest of the frame (even when it is only the trailer) after the go frame.
  FrameHeader header;
  if (ReceivePendingHeader(*transfer, nullptr, &header) != TCP_OK) return nullptr;
  if (header.type != kPacketDownload) return nullptr;
  if (!transfer->OpenFile(localPath, header.param)) return nullptr;
  if (!Launch(*transfer, completion, member)) return nullptr;
  return transfer.release();
}

uint32_t QueryFileRequest(CTCPFunctionClient& command, uint32_t value, const CStopGroup* stops) {
  if (stops && stops->Stopped()) return value;  // no traffic
  uint16_t replyType = 0;
  uint32_t replyLength = 0;
  uint32_t param = value;
  if (command.Exchange(kPacketFileRequest, nullptr, 0, &replyType, nullptr, 0, &replyLength,
                       &param) != TCP_OK)
    return value;
  return param;
}

int RequestDownload(CTCPFunctionClient& command, CTCPFileClientBase** out, uint32_t value,
                    const tdchar* localPath, TransferCompletion completion, CStopGroup* stops) {
  if (stops && stops->Stopped()) return 1;  // no traffic
  if (command.SendFrame(kPacketRequestedFile, nullptr, 0, value, nullptr) != TCP_OK) return 1;
  // One character more than the reply can fill: the text always ends in a
  // zero, even when the host's fills all 2048 bytes without one.
  tdchar remotePath[kRequestedFileCapacity / sizeof(tdchar) + 1] = {};
  uint16_t type = 0;
  uint32_t length = 0;
  uint32_t param = 0;
  const Status s =
      command.ReceiveFrame(&type, remotePath, kRequestedFileCapacity, &length, &param, nullptr);
  // A longer reply is read over, so that the next command's answer is not
  // taken from its rest.
  if (s == TCP_TOO_LARGE) command.SkipPendingFrame(kSkippedReplyLimit, nullptr);
  if (s != TCP_OK || param != 0) return 1;
  *out = StartDownload(command, localPath, remotePath, completion, stops);
  return 0;
}

Result QueryHostFile(CTCPFunctionClient& command, uint16_t type, const tdchar* path,
                     uint32_t* answer, uint16_t* status, CStopGroup* stops) {
  auto query = std::make_unique<CTCPFunctionClient>();
  StopGroupMember member(stops, *query);
  const Result result = [&]() -> Result {
    if (!member.Live()) {
      *status = TCP_STOPPED;
      return kE_FAIL;
    }
    *status = query->ConnectW(command.GetAddressW(), kHostFileQueryPort);
    if (*status != TCP_OK) return kE_FAIL;
    *status = query->SendFrame(type, path, PathBytes(path), 0, nullptr);
    if (*status != TCP_OK) return kE_FAIL;
    uint16_t replyType = 0;
    uint32_t length = 0;
    uint32_t param = 0;
    *status = query->ReceiveFrame(&replyType, nullptr, 0, &length, &param, nullptr);
    if (*status != TCP_OK) return kE_FAIL;
    if (replyType != type) {
      *status = TCP_BAD_TYPE;
      return kE_FAIL;
    }
    *answer = param;
    return kS_OK;
  }();
  query->Close();
  return result;
}

}  // namespace td
