#include "connection/link.h"

#include <memory>
#include <new>

#include "connection/call_buffers.h"
#include "platform/socket.h"

namespace td {

namespace {

// Command 2's reply buffer is sized by the caller's count; past this a count
// is refused as memory the call cannot have (and 268 × count cannot wrap).
constexpr uint64_t kOwnReplyLimit = 256ull << 20;

}  // namespace

void CLinkClient::OnRetrying(Status status, const tdchar* text, int32_t* abort) {
  if (owner_.Stopping()) {
    notified = true;
    *abort = kAbortTransaction;
    return;
  }
  CTCPFunctionClient::OnRetrying(status, text, abort);
}

void CLinkClient::OnConfirmRetry(int32_t state) {
  owner_.connected_.store(state != 0);
  // Runs on the thread that holds callLock, the only one that touches
  // abortFlag. A stop that ended a receive or a connect carries no
  // notification: the transaction would wait again, so the flag is set here
  // and the next wait ends at once.
  if (owner_.Stopping()) {
    abortFlag = kAbortTransaction;
    SignalStop();
  }
  CTCPFunctionClient::OnConfirmRetry(state);
}

CTCPClientLink::CTCPClientLink() {
  client.context = this;
  client.retryingHook.store(&CTCPClientLink::LinkRetrying);
  receiverTable = new AlarmReceiver[kReceiverTableSize]();
}

CTCPClientLink::~CTCPClientLink() {
  StopAlarmChannel();
  receiverMutex.Close();
  delete[] receiverTable;
  receiverTable = nullptr;
  ClearHooks();
  client.Close();
}

void CTCPClientLink::ClearHooks() {
  client.retryingHook.store(nullptr);
  client.retriedHook.store(nullptr);
  client.confirmRetryHook.store(nullptr);
}

Result CTCPClientLink::Connect(const char* host) {
  StartAlarmListener(kAlarmPort);
  WireLock lock(*this);
  if (client.Connect(host, kCommandPort) != TCP_OK) return kE_FAIL;
  // Alarm connections are taken only from the host just connected to.
  uint32_t address = 0;
  if (platform::ParseIPv4(client.GetAddressA(), &address)) alarmServer.SetHost(address);
  return kS_OK;
}

int CTCPClientLink::Disconnect() {
  WireLock lock(*this);
  ClearHooks();
  return client.Close() ? 1 : 0;
}

bool CTCPClientLink::IsConnected() { return connected_.load(); }

void CTCPClientLink::SetTimeout(int ms) {
  WireLock lock(*this);
  client.SetTimeout(ms);
}

void CTCPClientLink::StopCalls() {
  stopping_.store(true);
  client.SignalStop();
  callStops_.Stop();
}

// Under callLock: it writes the client's context, which the notifications of
// a call in progress read.
void CTCPClientLink::ArmHooks() {
  WireLock lock(*this);
  if (client.retryingHook.load()) return;
  client.context = this;
  client.retriedHook.store(nullptr);
  client.confirmRetryHook.store(nullptr);
  client.retryingHook.store(&CTCPClientLink::LinkRetrying);
}

void CTCPClientLink::SetRetryingHook(RetryingHook hook) { tcpRetryingHook.store(hook); }
void CTCPClientLink::SetRetriedHook(RetriedHook hook) { client.retriedHook.store(hook); }
void CTCPClientLink::SetConfirmRetryHook(ConfirmRetryHook hook) {
  client.confirmRetryHook.store(hook);
}
void CTCPClientLink::SetSearchWaitFactor(int factor) { client.SetSearchWaitFactor(factor); }

void CTCPClientLink::LinkRetrying(CTCPFunctionClient* client, uint32_t status, const tdchar* text,
                                  int32_t* abortFlag) {
  auto* link = static_cast<CTCPClientLink*>(client->context);
  if (!link) return;
  link->alarmConnection.SignalStop();
  if (RetryingHook hook = link->tcpRetryingHook.load()) hook(client, status, text, abortFlag);
}

Result CTCPClientLink::Invoke(uint16_t code, const uintptr_t* args, int count) {
  const CommandRow* row = FindCommandRow(code);
  if (!row) return kE_INVALIDARG;
  return InvokeRow(*row, args, count);
}

Result CTCPClientLink::InvokeRow(const CommandRow& row, const uintptr_t* args, int count) {
  if (row.buffers != Buffers::kShared) return InvokeOwn(row, args, count);

  WireLock lock(*this);
  if (Stopping()) return row.transportFailure;
  // Taken under callLock: only the call on the wire holds a pair.
  HeldCallBuffers buffers;
  if (!buffers.ok()) return kE_OUTOFMEMORY;
  SentValues sent;
  uint32_t length = 0;
  Result refused =
      EncodeRequest(row, args, count, buffers.request(), kLinkBufferSize, &length, &sent);
  if (refused != kS_OK) return refused;
  uint32_t replyLength = 0;
  Status status = client.Command(row.code, buffers.request(), length, buffers.reply(),
                                 ReplyCapacity(row, sent, kLinkBufferSize), &replyLength);
  if (status != TCP_OK) return row.transportFailure;
  return DecodeReply(row, args, sent, buffers.reply(), replyLength);
}

// Commands with buffers of their own need no shared buffer; they take
// callLock all the same, which guards the client (their transactions would
// wait for the client's transactionLock anyway).
Result CTCPClientLink::InvokeOwn(const CommandRow& row, const uintptr_t* args, int count) {
  // Their requests are one or two words.
  uint8_t request[16];
  SentValues sent;
  uint32_t length = 0;
  Result refused = EncodeRequest(row, args, count, request, sizeof request, &length, &sent);
  if (refused != kS_OK) return refused;

  uint64_t capacity = ReplyCapacityWanted(row, sent);
  // A reply too short to hold the result leaves E_FAIL standing.
  int32_t single = kE_FAIL;
  std::unique_ptr<uint8_t[]> owned;
  uint8_t* reply = reinterpret_cast<uint8_t*>(&single);
  if (row.buffers == Buffers::kOwnReply) {
    if (capacity > kOwnReplyLimit) return kE_OUTOFMEMORY;
    owned.reset(new (std::nothrow) uint8_t[capacity]);
    if (!owned) return kE_OUTOFMEMORY;
    reply = owned.get();
  } else {
    capacity = sizeof single;
  }
  uint32_t replyLength = 0;
  WireLock lock(*this);
  if (Stopping()) return row.transportFailure;
  Status status = client.Command(row.code, request, length, reply, static_cast<uint32_t>(capacity),
                                 &replyLength);
  if (status != TCP_OK) return row.transportFailure;
  return DecodeReply(row, args, sent, reply, replyLength);
}

}  // namespace td
