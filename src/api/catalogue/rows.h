// The export table at run time: one descriptor per exported ordinal, for the
// tests and tools that walk the catalogue. kCatalogueRows holds the rows of
// the call catalogue (and the core's own exports beside it); kExportRows
// every row of the table, sub-objects, remote lifecycle and connection
// handles included. A row with `twin` set also has the handle twin
// TwinOrdinal(row) (and one for each alias), which takes a connection handle
// before the row's arguments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "api/core/row_codes.h"

namespace td {

// One argument of the notation (see src/api/exports.tbl) and the local
// patterns, both listed once in tools/gen/table.py.
enum ArgKind {
#define TD_ARG_KIND(kind, notation) kind,
#include "row_kinds.inc"
};
enum PatternKind {
#define TD_PATTERN_KIND(kind, notation) kind,
#include "row_kinds.inc"
};

enum SlotInterface { kSlotNone, kSlotController, kSlotUser, kSlotObject };
enum ResultKind { kResultCode, kResultCount };

constexpr int kMaxRowArgs = 8;

struct RowArg {
  ArgKind kind;
  int32_t size;  // record size in bytes for buf, rec, &rec, arr
};

struct CatalogueRow {
  int32_t ordinal;
  const char* name;
  int32_t aliasOf;  // the lower ordinal of an alias, else 0
  const char* signature;
  PatternKind pattern;
  int32_t param;
  bool slotGetsCap;  // a fixed buffer whose slot also receives cap
  int32_t target;
  SlotInterface iface;
  int32_t slot;     // kNoSlot: none
  int32_t command;  // a command code, kNoRemote, kRemoteAlarmRegister or kRemoteAlarmUnregister
  bool twin;
  ResultKind result;
  int32_t argc;
  RowArg args[kMaxRowArgs];
};

#define TD_ROW_DESCRIPTOR(ordinal, name, aliasOf, signature, pattern, param, slotGetsCap, target, \
                          iface, slot, command, twin, result, argc, ...)                          \
  {ordinal, #name, aliasOf, signature, pattern, param, slotGetsCap != 0, target,                  \
   iface,   slot,  command, twin != 0, result,  argc,  {__VA_ARGS__}},
// (Each generated list undefines the row macro at its end.)
#define TD_CATALOGUE_ROW(...) TD_ROW_DESCRIPTOR(__VA_ARGS__)
inline constexpr CatalogueRow kCatalogueRows[] = {
#include "catalogue_rows.inc"
};
inline constexpr std::size_t kCatalogueRowCount = sizeof kCatalogueRows / sizeof kCatalogueRows[0];

#define TD_CATALOGUE_ROW(...) TD_ROW_DESCRIPTOR(__VA_ARGS__)
inline constexpr CatalogueRow kExportRows[] = {
#include "export_rows.inc"
};
inline constexpr std::size_t kExportRowCount = sizeof kExportRows / sizeof kExportRows[0];
#undef TD_ROW_DESCRIPTOR

// The ordinals exported later: the table names them, no row has them yet
// (the list may be empty).
#define TD_LATER_ORDINAL(ordinal) +1
inline constexpr std::size_t kLaterOrdinalCount = 0
#include "later_ordinals.inc"
    ;
#define TD_LATER_ORDINAL(ordinal) ordinal,
inline constexpr std::array<int32_t, kLaterOrdinalCount> kLaterOrdinals = {{
#include "later_ordinals.inc"
}};

// Ordinal 1000 + N, the handle twin of ordinal N.
constexpr int32_t kTwinOffset = 1000;
constexpr int32_t TwinOrdinal(const CatalogueRow& row) { return kTwinOffset + row.ordinal; }

}  // namespace td
