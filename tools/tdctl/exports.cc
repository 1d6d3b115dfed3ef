#include "tools/tdctl/exports.h"

#include <type_traits>
#include <utility>

#include "api/catalogue_rows.h"
#include "tdapi/tdapi.h"

namespace tdctl {

namespace {

// A word converted to the declared parameter type.
template <class P>
P FromWord(intptr_t w) {
  if constexpr (std::is_pointer_v<P>)
    return reinterpret_cast<P>(w);
  else
    return static_cast<P>(w);
}

template <class R, class... P, std::size_t... I>
int32_t CallWith(R(TDAPI_CALL* fn)(P...), const intptr_t* w, std::index_sequence<I...>) {
  return static_cast<int32_t>(fn(FromWord<P>(w[I])...));
}

template <class R, class... P>
int32_t CallTyped(R(TDAPI_CALL* fn)(P...), const intptr_t* w) {
  return CallWith(fn, w, std::index_sequence_for<P...>{});
}

template <auto Function>
int32_t CallExport(const intptr_t* words) {
  return CallTyped(Function, words);
}

struct Entry {
  int32_t ordinal;
  ExportCall call;
};

// One entry per row of the export table (aliases included), then one per
// handle twin.
#undef TD_CATALOGUE_ROW
#define TD_CATALOGUE_ROW(ordinal, name, ...) {ordinal, &CallExport<&name>},
#define TD_TWIN(ordinal, of, name, signature) {ordinal, &CallExport<&name>},
const Entry kExports[] = {
#include "export_rows.inc"
#include "tdctl_twins.inc"
};
#undef TD_CATALOGUE_ROW
#undef TD_TWIN

}  // namespace

ExportCall ExportFor(int32_t ordinal) {
  for (const Entry& e : kExports)
    if (e.ordinal == ordinal) return e.call;
  return nullptr;
}

}  // namespace tdctl
