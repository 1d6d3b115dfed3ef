#include "platform/sync.h"

#include <windows.h>

#include <new>

namespace td::platform {

static_assert(sizeof(CRITICAL_SECTION) <= 64, "storage of CriticalSection too small");

CriticalSection::CriticalSection() {
  InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
CriticalSection::~CriticalSection() {
  DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
void CriticalSection::Enter() {
  EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
void CriticalSection::Leave() {
  LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

Mutex::Mutex() : handle_(CreateMutexW(nullptr, FALSE, nullptr)) {}
Mutex::~Mutex() { Close(); }
bool Mutex::Wait() {
  DWORD r = WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  // An abandoned mutex still passes to the caller: its last owner ended without releasing it.
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}
void Mutex::Release() { ReleaseMutex(static_cast<HANDLE>(handle_)); }
void Mutex::Close() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  // Cleared so that the destructor can follow an explicit Close.
  handle_ = nullptr;
}

}  // namespace td::platform
