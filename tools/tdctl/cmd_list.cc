#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api/catalogue/rows.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/list_filter.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/subcommands.h"

namespace tdctl {

namespace {

// Pads on the right and never cuts: "ls" at width 7 gains five spaces, while a longer text comes
// back whole.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

int RunList(const Options& o) {
  if (o.operands.size() > 1)
    return Refuse(o, kExitUsage, "list takes at most one TEXT (see tdctl help list)");
  const std::string filter = o.operands.empty() ? "" : o.operands[0];
  std::vector<const td::CatalogueRow*> shown;
  for (const td::CatalogueRow& row : td::kExportRows)
    if (RowMatches(row, filter)) shown.push_back(&row);

  // A filter that matches nothing is a search that failed, as grep's.
  const std::string none = "no export matches " + filter;
  if (o.json) {
    std::vector<std::string> rows;
    for (const td::CatalogueRow* row : shown) {
      CJsonObject object;
      object.Number("ordinal", row->ordinal)
          .Text("name", row->name)
          .Text("signature", row->signature);
      if (row->aliasOf) object.Number("aliasOf", row->aliasOf);
      if (row->command >= 0) object.Number("command", row->command);
      if (row->twin) object.Number("twin", td::TwinOrdinal(*row));
      rows.push_back(object.str());
    }
    CJsonObject object = JsonOutcome(o, !shown.empty(), shown.empty() ? TD_E_FAIL : TD_S_OK);
    if (shown.empty()) object.Text("error", none);
    PrintJson(object.Raw("rows", JsonArray(rows)));
    if (!shown.empty()) return kExitOk;
    PrintReason(none);
    return kExitFailed;
  }
  // Columns as wide as their widest shown entry (names are ASCII).
  size_t nameWidth = 4, commandWidth = 7;
  for (const td::CatalogueRow* row : shown) {
    nameWidth = std::max(nameWidth, std::string(row->name).size());
    commandWidth = std::max(commandWidth, CommandColumn(*row).size());
  }
  if (shown.empty()) {
    PrintReason(none);
    return kExitFailed;
  }
  PrintLine("  ord  " + Padded("name", nameWidth) + "  " + Padded("command", commandWidth) +
            "  arguments");
  for (const td::CatalogueRow* row : shown) {
    char ordinal[16];
    std::snprintf(ordinal, sizeof ordinal, "%5d", static_cast<int>(row->ordinal));
    std::string line = std::string(ordinal) + "  " + Padded(row->name, nameWidth) + "  " +
                       Padded(CommandColumn(*row), commandWidth) + "  " + row->signature;
    if (row->aliasOf) line += "   (alias of " + std::to_string(row->aliasOf) + ")";
    if (row->twin) line += "   twin " + std::to_string(td::TwinOrdinal(*row));
    PrintLine(line);
  }
  return kExitOk;
}

}  // namespace tdctl
