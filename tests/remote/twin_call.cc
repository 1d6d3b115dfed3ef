/*
 * Maps ordinals to invokers through two tables expanded from row lists, and builds the argument
 * words that a twin's invoker takes.
 */
#include "twin_call.h"

namespace td::test {

namespace {

struct Entry {
  int32_t ordinal;
  Invoker invoker;
};

// The invoker's type comes from the declaration of `name`, so the row gives no signature. The last
// parameter is unused; the key is the twin's ordinal.
#define TD_TWIN_ROW(twinOrdinal, name, ordinal) {twinOrdinal, &Invoke<decltype(&name)>},
const Entry kTwinInvokers[] = {
#include "twin_rows.inc"
};

#define TD_CATALOGUE_ROW(ordinal, name, ...) {ordinal, &Invoke<decltype(&name)>},
const Entry kExportInvokers[] = {
#include "export_rows.inc"
};

// Scans in table order, so the first row wins if an ordinal occurs twice.
Invoker Find(const Entry* begin, const Entry* end, int32_t ordinal) {
  for (const Entry* e = begin; e != end; ++e)
    if (e->ordinal == ordinal) return e->invoker;
  return nullptr;
}

}  // namespace

Invoker TwinInvokerFor(int32_t twinOrdinal) {
  return Find(std::begin(kTwinInvokers), std::end(kTwinInvokers), twinOrdinal);
}

Invoker ExportInvokerFor(int32_t ordinal) {
  return Find(std::begin(kExportInvokers), std::end(kExportInvokers), ordinal);
}

const CatalogueRow* ExportRow(int32_t ordinal) {
  for (const CatalogueRow& row : kExportRows)
    if (row.ordinal == ordinal) return &row;
  return nullptr;
}

// A row with two arguments gives three words.
std::vector<intptr_t> TwinWords(void* handle, const RowCall& call) {
  std::vector<intptr_t> words{reinterpret_cast<intptr_t>(handle)};
  for (int i = 0; i < call.count(); ++i) words.push_back(call.word(i));
  return words;
}

}  // namespace td::test
