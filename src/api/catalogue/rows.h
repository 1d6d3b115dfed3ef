// The export table at run time: one descriptor per exported ordinal, for the
// tests and tools that walk the catalogue. kCatalogueRows holds the rows of
// the call catalogue (and the core's own exports beside it); kExportRows
// every row of the table, sub-objects, remote lifecycle and connection
// handles included. A row with `twin` set also has the handle twin
// TwinOrdinal(row) (and one for each alias), which takes a connection handle
// before the row's arguments.
#pragma once

#include <cstddef>
#include <cstdint>

namespace td {

// One argument of the notation (see src/api/exports.tbl).
enum ArgKind {
  kI32,       // i32
  kU8,        // u8
  kIPtr,      // iptr: pointer-sized value
  kOutI32,    // &i32
  kOutU8,     // &u8
  kInI32,     // &i32 in
  kInOutI32,  // &i32 in/out
  kText,      // text
  kTBuf,      // tbuf
  kCap,       // cap
  kCnt,       // &cnt
  kCount,     // count
  kLen,       // len
  kBytes,     // bytes
  kBuf,       // buf<S>
  kRec,       // rec<S>
  kOutRec,    // &rec<S>
  kArr,       // arr<S>
  kIndex,     // index: a sub-object index (a host id on a twin)
  kOutU32,    // &u32
  kOutU16,    // &u16
  kLink,      // link: a connection handle
  kOutLink,   // &link
  kFn,        // fn<...>: one of the application's retry functions
};

enum PatternKind {
  kPlain,
  kCountPreset,
  kRecordByValue,
  kSwapped,
  kFixedBuffer,       // param: B
  kTemporaryBuffer,
  kBoundedCopyCap,
  kBoundedCopyN,
  kBoundedCopyLocal,
  kFixedFirst,        // param: the fixed first argument; target: the ordinal
  kFixedNextOfFourth, // target: the ordinal
  kOwnRule,
  kHandWritten,
  kObjectPlain,        // sub-object: slot of IControllerObject, host id remotely
  kObjectCountPreset,
  kObjectBoundedCopy,  // param: the local buffer's characters
  kObjectTextHolder,
};

enum SlotInterface { kSlotNone, kSlotController, kSlotUser, kSlotObject };
enum ResultKind { kResultCode, kResultCount };

// Command values that are not command codes.
constexpr int32_t kRowNoCommand = -1;
constexpr int32_t kRowAlarmRegister = -2;
constexpr int32_t kRowAlarmUnregister = -3;

constexpr int kMaxRowArgs = 8;

struct ArgSpec {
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
  int32_t slot;  // -1: none
  int32_t command;
  bool twin;
  ResultKind result;
  int32_t argc;
  ArgSpec args[kMaxRowArgs];
};

#define TD_ROW_DESCRIPTOR(ordinal, name, aliasOf, signature, pattern, param, slotGetsCap, target, \
                          iface, slot, command, twin, result, argc, ...)                        \
  {ordinal, #name, aliasOf, signature, pattern, param, slotGetsCap != 0, target, iface, slot,   \
   command, twin != 0, result, argc, {__VA_ARGS__}},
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

// Ordinal 1000 + N, the handle twin of ordinal N.
constexpr int32_t kTwinOffset = 1000;
constexpr int32_t TwinOrdinal(const CatalogueRow& row) { return kTwinOffset + row.ordinal; }

}  // namespace td
