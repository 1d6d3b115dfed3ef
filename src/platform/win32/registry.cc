#include "platform/registry.h"

#include <windows.h>

namespace td::platform {

namespace {
// RegQueryValueExW counts bytes in a DWORD; larger buffers are offered as this.
constexpr uint32_t kMaxCapacity = 0x7FFFFFFFu / sizeof(wchar_t);
}  // namespace

RegistryStatus ReadMachineString(const tdchar* key, const tdchar* name, tdchar* buffer,
                                 uint32_t capacity) {
  if (!buffer || capacity == 0) return RegistryStatus::kTooSmall;
  if (capacity > kMaxCapacity) capacity = kMaxCapacity;
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
    return RegistryStatus::kNotFound;
  }
  DWORD type = 0;
  DWORD bytes = capacity * sizeof(wchar_t);
  LONG r = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(handle);
  if (r == ERROR_MORE_DATA) return RegistryStatus::kTooSmall;
  if (r != ERROR_SUCCESS) return RegistryStatus::kNotFound;
  if (type != REG_SZ) return RegistryStatus::kWrongType;
  // A REG_SZ value may be stored without its terminator: add one, inside the
  // buffer, so the caller never reads past the text.
  uint32_t chars = bytes / sizeof(wchar_t);
  if (chars > 0 && buffer[chars - 1] == L'\0') return RegistryStatus::kOk;
  if (chars >= capacity) return RegistryStatus::kTooSmall;
  buffer[chars] = L'\0';
  return RegistryStatus::kOk;
}

}  // namespace td::platform
