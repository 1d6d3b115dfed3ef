// The exports an item can name: every export of the table that has a handle
// twin, by ordinal (aliases included) or by name, with its argument items.
#pragma once

#include <cstdint>
#include <string>

namespace tdgate {

struct GateRow {
  int32_t ordinal;
  const char* name;
  int32_t twin;       // the handle twin called: 1000 + ordinal
  const char* items;  // the row's argument items, "i32, &i32"
  // Calls the twin with the connection handle in words[0], then one word
  // per argument item.
  int32_t (*call)(const intptr_t* words);
};

// The row of `ordinal` (a row's own or an alias), or null.
const GateRow* RowByOrdinal(int64_t ordinal);

// The row named `name` (case does not matter; "Api10", or a decimal
// ordinal), or null.
const GateRow* RowByName(const std::string& name);

}  // namespace tdgate
