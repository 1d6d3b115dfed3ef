// The registry on POSIX: one text file (format and location in
// docs/platform-posix.md), read afresh on every lookup.
#pragma once

#include <cstdint>

#include "platform/registry.h"

namespace td::platform::posix {

enum class RegistryRoot { kLocalMachine, kClassesRoot };

// The file's location: $TDAPI_REGISTRY when set and not empty, otherwise
// kDefaultRegistryFile.
extern const char* const kDefaultRegistryFile;
const char* RegistryFilePath();

// Reads the REG_SZ value `name` (null: the default value) of root\`key` into
// `buffer` of `capacity` characters. A file that is missing, too large or not
// well-formed anywhere gives kNotFound for every lookup.
RegistryStatus ReadRegistryString(RegistryRoot root, const tdchar* key, const tdchar* name,
                                  tdchar* buffer, uint32_t capacity);

}  // namespace td::platform::posix
