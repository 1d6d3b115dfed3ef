// How an item calls its export on a connection handle: which argument items
// take the configured values (or a write's payload), which fill outputs, and
// how the outputs become the item's JSON value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tdgate/json.h"
#include "tools/tdgate/rows.h"

namespace tdgate {

class CCallPlan {
 public:
  // The default room for a text output (characters) or a record list
  // (records) when the item gives no `capacity`.
  static constexpr int32_t kDefaultCapacity = 256;
  // The most room an item may ask for: a reply is at most 1 MiB.
  static constexpr int32_t kMaxCapacity = 65536;

  // The plan for `row` with `capacity`; false with a reason when an item
  // cannot call it (an argument item that takes neither a value nor gives an
  // output: a count of records read, raw bytes, a receiver).
  bool Make(const GateRow& row, int32_t capacity, std::string* error);

  const GateRow& row() const { return *row_; }
  // The number of values a call takes, in the order of the row's items.
  size_t inputs() const { return inputs_; }
  // Whether `value` suits the call's input `index`; else a reason.
  bool CheckInput(size_t index, const Value& value, std::string* error) const;

  // Calls the export's twin on `link` with `values` (inputs() of them, each
  // checked); its result, and when that is 0 the outputs in *json: one
  // output as it is, several as an array (numbers; texts; records as hex),
  // none as null.
  int32_t Call(void* link, const std::vector<Value>& values, std::string* json) const;

 private:
  enum Step {
    kNumberIn,     // i32, u8: the value itself
    kTextIn,       // text
    kRecordIn,     // rec<S>: hex, zero-padded to S bytes
    kNumberInRef,  // &i32 in: the value's address
    kNumberInOut,  // &i32 in/out: the value's address, read back
    kNumberOut,    // &i32, &u8, &u16, &u32
    kRecordOut,    // &rec<S>
    kTextOut,      // tbuf, then cap
    kRecordsOut,   // buf<S>, then cap and &cnt
  };
  struct Arg {
    Step step;
    int32_t size;  // record size; the output's width in bytes for kNumberOut
    int64_t lo;    // the value's range for kNumberIn
    int64_t hi;
    bool isSigned;  // kNumberOut
  };

  const GateRow* row_ = nullptr;
  std::vector<Arg> args_;
  size_t inputs_ = 0;
  int32_t capacity_ = kDefaultCapacity;
};

}  // namespace tdgate
