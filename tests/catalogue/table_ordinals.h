// Every ordinal the export table names, from its generated lists, with what
// names it: for the tests that hold the lists against each other and the
// built library against the table.
#pragma once

#include <cstdint>
#include <map>

#include "api/catalogue/rows.h"

namespace td::test {

// What gives an ordinal.
enum class OrdinalSource { kRow, kTwin, kForwardingRow, kXmlMember, kLater };

inline const char* SourceName(OrdinalSource source) {
  switch (source) {
    case OrdinalSource::kRow:
      return "a row or alias line";
    case OrdinalSource::kTwin:
      return "a handle twin";
    case OrdinalSource::kForwardingRow:
      return "a forwarding row";
    case OrdinalSource::kXmlMember:
      return "an XML member";
    case OrdinalSource::kLater:
      return "a later line";
  }
  return "?";
}

// Ordinal → source, once for each line that names the ordinal.
inline std::multimap<int32_t, OrdinalSource> TableOrdinals() {
  std::multimap<int32_t, OrdinalSource> all;
  for (const CatalogueRow& row : kExportRows) all.emplace(row.ordinal, OrdinalSource::kRow);
#define TD_TWIN_ROW(twinOrdinal, name, ordinal) all.emplace(twinOrdinal, OrdinalSource::kTwin);
#include "twin_rows.inc"
#define TD_EXTENSION_ROW(ordinal, ...) all.emplace(ordinal, OrdinalSource::kForwardingRow);
#include "extension_rows.inc"
#define TD_XML_MEMBER(ordinal, ...) all.emplace(ordinal, OrdinalSource::kXmlMember);
#include "xml_member_rows.inc"
  for (int32_t ordinal : kLaterOrdinals) all.emplace(ordinal, OrdinalSource::kLater);
  return all;
}

}  // namespace td::test
