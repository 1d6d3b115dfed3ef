// Which rows `tdctl list TEXT` shows, and the command column of its table.
#pragma once

#include <string>

#include "api/catalogue/rows.h"

namespace tdctl {

// Whether `row` matches `filter`: "" matches all; else the row's name or
// signature contains it (case does not matter), or it is a number (decimal
// or 0x hex) equal to the ordinal, the handle twin's ordinal or the command code.
bool RowMatches(const td::CatalogueRow& row, const std::string& filter);

// The command column: the code ("95"), "alarm+" / "alarm-" for the alarm
// receiver rows, "-" for a row that sends nothing of its own.
std::string CommandColumn(const td::CatalogueRow& row);

}  // namespace tdctl
