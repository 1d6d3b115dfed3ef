// Finding an export's descriptor row by ordinal or by name: the rows of the
// export table, and the handle twin 1000 + N of every row that has one,
// described as N's row with a connection handle in front.
#pragma once

#include <string>
#include <vector>

#include "api/catalogue/rows.h"

namespace tdctl {

// The row of `ordinalOrName`, an ordinal (decimal or 0x hex) or a function name
// (case does not matter; a name shared by aliases finds the lowest ordinal);
// null with a one-line reason when there is none.
const td::CatalogueRow* FindRow(const std::string& ordinalOrName, std::string* error);

// The row with `ordinal`, twins included, or null.
const td::CatalogueRow* RowByOrdinal(int32_t ordinal);

// The rows of the handle twins in ordinal order.
const std::vector<td::CatalogueRow>& TwinRows();

// The notation of one argument: "i32", "&rec<16>", "buf<4>", "cap".
std::string ArgKindText(const td::RowArg& arg);

// The tdctl command made for what `row` does ("alarms", "upload",
// "query-file"), or null when `call` is the way to it.
const char* CommandForRow(const td::CatalogueRow& row);

}  // namespace tdctl
