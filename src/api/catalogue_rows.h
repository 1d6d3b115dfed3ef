// The export table at run time: one descriptor per exported ordinal, for the
// tests and tools that walk the catalogue.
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
};

enum SlotInterface { kSlotNone, kSlotController, kSlotUser };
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

#define TD_CATALOGUE_ROW(ordinal, name, aliasOf, signature, pattern, param, slotGetsCap, target, \
                         iface, slot, command, twin, result, argc, ...)                        \
  {ordinal, #name, aliasOf, signature, pattern, param, slotGetsCap != 0, target, iface, slot,  \
   command, twin != 0, result, argc, {__VA_ARGS__}},
inline constexpr CatalogueRow kCatalogueRows[] = {
#include "catalogue_rows.inc"
};
inline constexpr std::size_t kCatalogueRowCount = sizeof kCatalogueRows / sizeof kCatalogueRows[0];

}  // namespace td
