/*
 * Searches the export table both ways, from an ordinal to its command and from a command to its
 * ordinals.
 */
#include "tools/tdhost/export_commands.h"

#include "api/catalogue/rows.h"

namespace tdhost {

int CommandOfOrdinal(int64_t ordinal, std::string* why) {
  const int64_t base = ordinal >= td::kTwinOffset ? ordinal - td::kTwinOffset : ordinal;
  for (const td::CatalogueRow& row : td::kExportRows) {
    if (row.ordinal != base) continue;
    // Ordinal 1421 finds row 421; if that row has no twin, the search ends and 1421 is reported as
    // not existing.
    if (base != ordinal && !row.twin) break;
    if (row.command < 0) {
      *why = "ordinal " + std::to_string(ordinal) + " sends no command";
      return -1;
    }
    return row.command;
  }
  *why = "no export has ordinal " + std::to_string(ordinal);
  return -1;
}

std::string OrdinalsOfCommand(uint16_t code) {
  std::string out;
  for (const td::CatalogueRow& row : td::kExportRows)
    if (row.command == code) out += (out.empty() ? "" : ",") + std::to_string(row.ordinal);
  return out;
}

}  // namespace tdhost
