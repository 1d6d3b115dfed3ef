// Read access to the registry (on POSIX: the registry file, see
// docs/platform-posix.md).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td::platform {

enum class RegistryStatus {
  kOk,         // a REG_SZ value was read, terminated inside the buffer
  kNotFound,   // no such key or value (or the registry cannot be read)
  kWrongType,  // the value exists with another type (REG_EXPAND_SZ, ...)
  kTooSmall,   // the value with its terminator does not fit in the buffer
};

// Reads the REG_SZ value `name` of HKEY_LOCAL_MACHINE\`key` into `buffer`,
// offering `capacity` UTF-16 characters; never writes past them. A null
// `name` reads the key's default value. On any status but kOk the buffer's
// content is undefined (but nothing past `capacity` is touched).
RegistryStatus ReadMachineString(const tdchar* key, const tdchar* name, tdchar* buffer,
                                 uint32_t capacity);

}  // namespace td::platform
