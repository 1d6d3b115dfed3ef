// Ordinal 87: directories that the controller installation registers under
// HKEY_LOCAL_MACHINE.
#include "api/core/regdir.h"

#include "api/core/decimal.h"
#include "api/core/library.h"
#include "platform/registry.h"
#include "tdapi/tdapi.h"

namespace td {

namespace {

// The controller item whose value numbers the SystemConfig key.
constexpr int32_t kSystemConfigItem = 3219;

bool SameText(const tdchar* a, const tdchar* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Names read from the SystemConfig key of the running controller; the
// comparison is exact, letter case included.
bool IsControllerDir(const tdchar* name) {
  return SameText(name, TD_TEXT("NcFiles")) || SameText(name, TD_TEXT("RegDir"));
}

// The key of the controller's configuration `number`.
tdstring SystemConfigKey(int32_t number) {
  tdstring key = TD_TEXT("Software\\Kelmar\\Tandrel\\CNC\\SystemConfig\\");
  AppendDecimal(number, &key);
  return key;
}

}  // namespace

Result ReadRegisteredDir(const tdchar* name, tdchar* buffer, int32_t capacity) {
  // A null text or buffer, or a capacity below one character, cannot hold a
  // directory; the registry is not asked.
  if (!name || !buffer || capacity <= 0) return kE_FAIL;
  tdstring key;
  if (IsControllerDir(name)) {
    // The item is read as ordinal 10 reads it, in either mode.
    int32_t number = 0;
    Result r = Api10(kSystemConfigItem, &number);
    if (r < 0) return r;
    key = SystemConfigKey(number);
  } else {
    key = TD_TEXT("Software\\Kelmar\\Tandrel\\Dirs");
  }
  platform::RegistryStatus status =
      platform::ReadMachineString(key.c_str(), name, buffer, static_cast<uint32_t>(capacity));
  return status == platform::RegistryStatus::kOk ? kS_OK : kE_FAIL;
}

}  // namespace td

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL GetRegisteredDir(const TDCHAR* name, TDCHAR* buffer,
                                                             int32_t capacity) {
  return td::ReadRegisteredDir(name, buffer, capacity);
}
