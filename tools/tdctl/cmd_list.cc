#include <cstdio>
#include <string>
#include <vector>

#include "api/catalogue/rows.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/report.h"

namespace tdctl {

int RunList(const Options& o) {
  if (o.operands.size() > 1)
    return Refuse(o, kExitUsage, "list takes at most one TEXT (see tdctl help list)");
  const std::string filter = o.operands.empty() ? "" : o.operands[0];
  std::vector<std::string> rows;
  for (const td::CatalogueRow& row : td::kExportRows) {
    const std::string name = row.name;
    const std::string signature = row.signature;
    const int32_t twin = row.twin ? td::TwinOrdinal(row) : 0;
    if (!filter.empty() && name.find(filter) == std::string::npos &&
        signature.find(filter) == std::string::npos && std::to_string(row.ordinal) != filter &&
        (!twin || std::to_string(twin) != filter))
      continue;
    if (o.json) {
      CJsonObject object;
      object.Number("ordinal", row.ordinal).Text("name", name).Text("signature", signature);
      if (row.aliasOf) object.Number("aliasOf", row.aliasOf);
      if (row.command >= 0) object.Number("command", row.command);
      if (twin) object.Number("twin", twin);
      rows.push_back(object.str());
      continue;
    }
    char ordinal[16];
    std::snprintf(ordinal, sizeof ordinal, "%5d", static_cast<int>(row.ordinal));
    std::string line = std::string(ordinal) + "  " + name;
    line.resize(line.size() < 26 ? 26 : line.size() + 1, ' ');
    line += signature;
    if (row.aliasOf) line += "   (alias of " + std::to_string(row.aliasOf) + ")";
    if (twin) line += "   twin " + std::to_string(twin);
    PrintLine(line);
  }
  if (o.json)
    PrintJson(CJsonObject().Text("command", "list").Flag("ok", true).Raw("rows", JsonArray(rows)));
  return kExitOk;
}

}  // namespace tdctl
