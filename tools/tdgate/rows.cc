#include "tools/tdgate/rows.h"

#include <cctype>

#include "tdapi/tdapi.h"

namespace tdgate {

namespace {

#define TD_GATE_ROW(ordinal, name, twin, items, caller) {ordinal, name, twin, items, caller},
const GateRow kRows[] = {
#include "gate_rows.inc"
};

bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

}  // namespace

const GateRow* RowByOrdinal(int64_t ordinal) {
  for (const GateRow& row : kRows)
    if (row.ordinal == ordinal) return &row;
  return nullptr;
}

const GateRow* RowByName(const std::string& name) {
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
      name.size() < 10)
    return RowByOrdinal(std::stoll(name));
  // Aliases share their row's name: the lowest ordinal comes first.
  for (const GateRow& row : kRows)
    if (SameName(name, row.name)) return &row;
  return nullptr;
}

}  // namespace tdgate
