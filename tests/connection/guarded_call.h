// The arguments of one call of a command row, built from the row alone:
// every count and capacity small, texts short, and every output of the
// reply in an allocation of its exact size with guard bytes behind it,
// filled with the caller's stale bytes before each call. Check() tells
// whether a reply of some length left the outputs as the marshalling
// promises: what arrived, zeros where the reply ended, nothing past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "connection/command_row.h"

namespace td::test {

class GuardedCall {
 public:
  static constexpr uint8_t kStale = 0xCC;     // the caller's bytes before the call
  static constexpr uint8_t kGuard = 0xA5;     // behind every output
  static constexpr uint8_t kHostByte = 0x5A;  // what a host sends in every field
  static constexpr uint32_t kCount = 3;       // every count and capacity the call sends
  static constexpr size_t kGuardBytes = 16;

  explicit GuardedCall(const CommandRow& row);
  GuardedCall(const GuardedCall&) = delete;
  GuardedCall& operator=(const GuardedCall&) = delete;

  // The call's arguments in the row's order, one word each.
  const std::vector<uintptr_t>& args() const { return args_; }
  bool HasOutputs() const { return !outputs_.empty(); }
  // Fills every output with kStale again (an integer the request reads
  // through its address gets its value back).
  void Reset();
  // Checks the guards and the outputs after a reply of `length` bytes whose
  // fields held kHostByte only, and the result the call returned: E_FAIL
  // with nothing written when the reply ends before its result, else
  // `hostResult` with each output holding the host's bytes or zeros (a
  // count at most kCount and the records it counts; records past it and the
  // characters behind a cut text's terminator may stay stale).
  void Check(uint32_t length, Result result, Result hostResult) const;

  // The bytes reply field `f` takes when it holds all the call has room
  // for: kCount records, a text longer than its capacity.
  static size_t ReplyFieldBytes(const RepField& f);

 private:
  struct Output {
    RepField field;
    uint8_t* at;
    size_t size;
    bool deref;      // also read through its address by the request
    uint32_t input;  // ... with this value
  };

  // Where the result ends in the reply (the fields before it have fixed sizes).
  uint32_t ResultEnd() const;
  bool Dereferenced(uint8_t k) const;
  uint8_t* Area(size_t size, uint8_t fill);

  const CommandRow& row_;
  std::vector<uintptr_t> args_;
  std::u16string text_ = u"ab";
  std::vector<std::pair<size_t, std::unique_ptr<uint8_t[]>>> areas_;  // size, bytes + guard
  std::vector<Output> outputs_;
};

}  // namespace td::test
