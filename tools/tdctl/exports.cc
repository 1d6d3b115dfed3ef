#include "tools/tdctl/exports.h"

#include "api/catalogue/rows.h"
#include "api/catalogue/word_call.h"
#include "tdapi/tdapi.h"

namespace tdctl {

namespace {

template <auto Function>
int32_t CallExport(const intptr_t* words) {
  return td::CallWithWords(Function, words);
}

struct Entry {
  int32_t ordinal;
  ExportCall call;
};

// One entry per row of the export table (aliases included), then one per
// handle twin.
#undef TD_CATALOGUE_ROW
#define TD_CATALOGUE_ROW(ordinal, name, ...) {ordinal, &CallExport<&name>},
#define TD_TWIN_ROW(twinOrdinal, name, ordinal) {twinOrdinal, &CallExport<&name>},
const Entry kExports[] = {
#include "export_rows.inc"
#include "twin_rows.inc"
};
#undef TD_CATALOGUE_ROW
#undef TD_TWIN_ROW

}  // namespace

ExportCall ExportFor(int32_t ordinal) {
  for (const Entry& e : kExports)
    if (e.ordinal == ordinal) return e.call;
  return nullptr;
}

}  // namespace tdctl
