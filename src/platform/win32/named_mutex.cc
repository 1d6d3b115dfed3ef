// Named mutexes on Windows: CreateMutexW without initial ownership.
#include "platform/named_mutex.h"

#include <windows.h>

namespace td::platform {

struct NamedMutexObject {
  HANDLE handle;
};

bool NamedMutexExists(const tdchar* name) {
  HANDLE h = CreateMutexW(nullptr, FALSE, name);
  const DWORD error = GetLastError();
  if (!h) return error == ERROR_ACCESS_DENIED;  // it exists, made by a process of other rights
  CloseHandle(h);
  return error == ERROR_ALREADY_EXISTS;
}

NamedMutexHandle OpenNamedMutex(const tdchar* name) {
  HANDLE h = CreateMutexW(nullptr, FALSE, name);
  return h ? new NamedMutexObject{h} : nullptr;
}

void CloseNamedMutex(NamedMutexHandle mutex) {
  if (!mutex) return;
  CloseHandle(mutex->handle);
  delete mutex;
}

}  // namespace td::platform
