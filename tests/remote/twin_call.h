// Calling a handle twin, or any row of the whole table, by ordinal with
// one machine word per argument (the handle first for a twin).
#pragma once

#include <cstdint>
#include <vector>

#include "api/catalogue/rows.h"
#include "catalogue/row_call.h"

namespace td::test {

// The invoker of twin ordinal 1000 + N (aliases included); null for none.
Invoker TwinInvokerFor(int32_t twinOrdinal);
// The invoker of any ordinal of the table; null for none.
Invoker ExportInvokerFor(int32_t ordinal);
// The row of an ordinal of the table (aliases have their own rows).
const CatalogueRow* ExportRow(int32_t ordinal);

// The words of a twin call: the handle, then the row's arguments.
std::vector<intptr_t> TwinWords(void* handle, const RowCall& call);

}  // namespace td::test
