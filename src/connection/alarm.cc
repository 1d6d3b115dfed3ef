// The alarm channel of CTCPClientLink: the host connects back to port 5568,
// sends one frame per alarm and waits for its acknowledgement; each alarm
// goes to the windows and functions the application registered.
#include <cstring>
#include <memory>

#include "connection/link.h"
#include "platform/ui.h"

namespace td {

namespace {

// Bytes of an alarm: kind, wparam, lparam.
constexpr uint32_t kAlarmFrameMinimum = 12;
constexpr int32_t kAlarmKind = 1;

int32_t Read32(const uint8_t* at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

const tdchar kListenFailedText[] = {'L', 'i', 's', 't', 'e', 'n', ' ', 't', 'o',
                                    ' ', 'a', 'l', 'a', 'r', 'm', ' ', 'p', 'o',
                                    'r', 't', ' ', 'f', 'a', 'l', 's', 'e', 0};
const tdchar kAcceptFailedText[] = {'a', 'l', 'a', 'r', 'm', ' ', 'a', 'c', 'c', 'e',
                                    'p', 't', ' ', 'f', 'a', 'l', 's', 'e', 0};

}  // namespace

bool CTCPClientLink::StartAlarmListener(int port) {
  if (alarmRunning.load() == 1) return true;
  if (alarmThread) {
    platform::CloseThread(alarmThread);
    alarmThread = nullptr;
  }
  alarmPort = port;
  if (alarmServer.Listen(port) != TCP_OK) {
    platform::ShowMessage(kListenFailedText);
    return false;
  }
  alarmRunning.store(1);
  uint32_t id = 0;
  alarmThread = platform::StartThread(&CTCPClientLink::AlarmThreadMain, this, &id);
  if (!alarmThread) {
    alarmRunning.store(0);
    alarmServer.Leave();
    return false;
  }
  return true;
}

uint32_t CTCPClientLink::AlarmThreadMain(void* self) {
  auto* link = static_cast<CTCPClientLink*>(self);
  link->alarmThreadId_.store(platform::CurrentThreadId());
  link->alarmRunning.store(1);
  link->AlarmThreadProc();
  // Until the next StartAlarmListener nobody here takes alarm connections.
  link->alarmServer.Leave();
  // Set only by this thread's own receivers, so read without a race.
  const AlarmThreadEndFn destroy = link->alarmEndDestroy_;
  void* const context = link->alarmEndContext_;
  link->alarmThreadId_.store(0);
  link->alarmRunning.store(0);
  // The object may be gone after this; nothing here touches it again.
  if (destroy) destroy(context, link);
  return 0;
}

bool CTCPClientLink::OnAlarmThread() const {
  const uint32_t id = alarmThreadId_.load();
  return id != 0 && id == platform::CurrentThreadId();
}

void CTCPClientLink::DestroyAtAlarmThreadEnd(AlarmThreadEndFn destroy, void* context) {
  alarmEndDestroy_ = destroy;
  alarmEndContext_ = context;
  SignalAlarmStop();
}

void CTCPClientLink::AlarmThreadProc() {
  for (;;) {
    Status status;
    do {
      status = alarmServer.Accept(alarmConnection);
    } while (status == TCP_WAIT_TIMEOUT && alarmStop.load() == 0);
    alarmServer.Close();
    if (alarmStop.load() == 1) {
      alarmConnection.Close();
      return;
    }
    if (status != TCP_OK)
      platform::ShowMessage(kAcceptFailedText);
    else
      ServeAlarmConnection();
    if (alarmServer.Listen(alarmPort) != TCP_OK || alarmStop.load() == 1) return;
  }
}

void CTCPClientLink::ServeAlarmConnection() {
  int commandTimeout = CommandTimeout();
  alarmConnection.SetTimeout(commandTimeout > 0 && commandTimeout < kAlarmServeTimeoutMs
                                 ? commandTimeout
                                 : kAlarmServeTimeoutMs);
  std::unique_ptr<uint8_t[]> frame(new uint8_t[kAlarmFrameCapacity]);
  while (alarmStop.load() == 0) {
    uint16_t type = 0;
    uint32_t length = 0;
    Status status = alarmConnection.ReceiveFrame(&type, frame.get(), kAlarmFrameCapacity, &length,
                                                 nullptr, nullptr);
    if (status == TCP_RECV_TIMEOUT) continue;
    if (status != TCP_OK) break;
    // A frame too short to carry kind, wparam and lparam is no alarm: nobody
    // is notified and the host gets nothing back, as for a frame of another
    // kind; the connection stays open.
    if (length < kAlarmFrameMinimum) continue;
    if (Read32(frame.get()) != kAlarmKind) continue;
    int32_t result = DispatchAlarm(Read32(frame.get() + 4), Read32(frame.get() + 8));
    if (alarmConnection.SendFrame(16, &result, sizeof result, 0, nullptr) != TCP_OK) break;
  }
  alarmConnection.Close();
}

bool CTCPClientLink::SignalAlarmStop() {
  if (!alarmThread || alarmRunning.load() == 0) return false;
  alarmStop.store(1);
  alarmServer.SignalStop();
  // A thread serving a connection would notice the flag within the
  // connection's timeout; the stop ends its wait at once.
  alarmConnection.SignalStop();
  return true;
}

void CTCPClientLink::StopAlarmChannel() {
  if (!alarmThread) return;
  if (SignalAlarmStop()) platform::WaitForThread(alarmThread, platform::kWaitInfinite);
  platform::CloseThread(alarmThread);
  alarmThread = nullptr;
}

bool CTCPClientLink::EndAlarmThreadForUnload(int limitMs) {
  if (!SignalAlarmStop()) return false;
  for (int waited = 0; waited < limitMs && alarmRunning.load() != 0; ++waited) {
    // At process exit on Windows the thread is gone already and its handle signalled.
    if (platform::WaitForThread(alarmThread, 0)) break;
    platform::SleepMs(1);
  }
  return true;
}

Result CTCPClientLink::RegisterAlarmReceiver(intptr_t kind, intptr_t data, int* index) {
  receiverMutex.Wait();
  for (int i = 1; i < kReceiverTableSize; ++i) {
    if (receiverTable[i].kind == 0) {
      receiverTable[i].kind = kind;
      receiverTable[i].data = data;
      if (index) *index = i;
      receiverMutex.Release();
      return kS_OK;
    }
  }
  if (index) *index = 0;
  receiverMutex.Release();
  return kE_FAIL;
}

Result CTCPClientLink::UnregisterAlarmReceiver(uint32_t index) {
  if (index >= static_cast<uint32_t>(kReceiverTableSize)) return kE_FAIL;
  receiverMutex.Wait();
  receiverTable[index].kind = 0;
  receiverTable[index].data = 0;
  receiverMutex.Release();
  return kS_OK;
}

Result CTCPClientLink::DispatchAlarm(int32_t wparam, int32_t lparam) {
  AlarmReceiver copy[kReceiverTableSize];
  int count = 0;
  receiverMutex.Wait();
  for (int i = 1; i < kReceiverTableSize; ++i)
    if (receiverTable[i].kind != 0) copy[count++] = receiverTable[i];
  receiverMutex.Release();
  // Outside the mutex: a receiver may register or remove receivers, and a
  // thread waiting for the mutex never blocks a window message.
  for (int i = 0; i < count; ++i) {
    if (copy[i].kind == 1)
      platform::SendWindowMessage(static_cast<uintptr_t>(copy[i].data), platform::kWmUser, wparam,
                                  lparam);
    else
      reinterpret_cast<AlarmFunction>(copy[i].kind)(copy[i].data, wparam, lparam);
  }
  return 0;
}

}  // namespace td
