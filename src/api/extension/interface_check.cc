// The documented extension interface (tdapi/tdapi_extension.h) against the
// forwarding rows of the export table: every row's slot sits at its place
// in IUserDll's table with exactly the export's parameters and result.
#include <cstddef>
#include <type_traits>

#include "tdapi/tdapi_extension.h"

namespace {

// The slot's pointer type for an export of type F: the object first.
template <class F>
struct SlotOf;
template <class R, class... A>
struct SlotOf<R(A...)> {
  using type = R(TDAPI_CALL*)(IUserDll*, A...);
};

#define TD_EXTENSION_ROW(ordinal, Name, slot, Result, params, absent, value)                    \
  static_assert(offsetof(IUserDllVtbl, Name) == (slot) * sizeof(void*), #Name ": slot " #slot); \
  static_assert(std::is_same_v<decltype(IUserDllVtbl::Name), SlotOf<Result params>::type>,      \
                #Name ": the export's parameters and result");
#include "extension_rows.inc"

// The slots that no forwarding row serves.
static_assert(offsetof(IUserDllVtbl, CreateXmlReader) == 42 * sizeof(void*), "slot 42");
static_assert(offsetof(IUserDllVtbl, DestroyXmlReader) == 43 * sizeof(void*), "slot 43");
static_assert(offsetof(IUserDllVtbl, CreateXmlWriter) == 44 * sizeof(void*), "slot 44");
static_assert(offsetof(IUserDllVtbl, DestroyXmlWriter) == 45 * sizeof(void*), "slot 45");
static_assert(offsetof(IUserDllVtbl, Api367) == 49 * sizeof(void*), "slot 49");
static_assert(sizeof(IUserDllVtbl) == 50 * sizeof(void*), "slots 0 to 49");
static_assert(sizeof(IUserXmlReaderVtbl) == 18 * sizeof(void*), "reader slots 0 to 17");
static_assert(sizeof(IUserXmlWriterVtbl) == 15 * sizeof(void*), "writer slots 0 to 14");

}  // namespace
