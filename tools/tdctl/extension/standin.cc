// A stand-in for the installation's user-extension library, for machines
// that have none (a developer's machine running the demo). The library loads
// an extension whenever it initialises; this one hands out no interface, so
// the functions forwarded to the extension answer E_FAIL and everything else
// works as with the real one.
#include <cstdint>

#include "tdapi/tdapi.h"

#if defined(_WIN32)
#  define TD_STANDIN_EXPORT
#else
#  define TD_STANDIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// The factory: exported at ordinal 1 on Windows (standin.def).
TD_STANDIN_EXPORT int32_t TDAPI_CALL TdUserDllFactory(void** out) {
  if (out) *out = nullptr;
  return 0;
}

#if !defined(_WIN32)
// Ordinal 1 of a shared object is the symbol TdOrdinal1.
TD_STANDIN_EXPORT int32_t TdOrdinal1(void** out) { return TdUserDllFactory(out); }
#endif

}  // extern "C"
