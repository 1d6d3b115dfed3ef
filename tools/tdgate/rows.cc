/*
 * Looks up an item's export in a table built at compile time from gate_rows.inc, by ordinal or by
 * name.
 */
#include "tools/tdgate/rows.h"

#include <cctype>

#include "tdapi/tdapi.h"

namespace tdgate {

namespace {

#define TD_GATE_ROW(ordinal, name, twin, items, caller) {ordinal, name, twin, items, caller},
const GateRow kRows[] = {
#include "gate_rows.inc"
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

const GateRow* RowByOrdinal(int64_t ordinal) {
  for (const GateRow& row : kRows)
    if (row.ordinal == ordinal) return &row;
  return nullptr;
}

// A name of one to nine digits is an ordinal, so "0010" finds row 10; that length keeps stoll from
// throwing. Anything else is compared as text, ignoring case.
const GateRow* RowByName(const std::string& name) {
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
      name.size() < 10)
    return RowByOrdinal(std::stoll(name));
  // Aliases share their row's name: the lowest ordinal comes first.
  const std::string wanted = Lower(name);
  for (const GateRow& row : kRows)
    if (Lower(row.name) == wanted) return &row;
  return nullptr;
}

}  // namespace tdgate
