// The arguments of one export call built from the command line by the
// export's descriptor row, and the outputs read back after the call.
//
// On the command line the caller gives the inputs only, in the row's order:
// an integer for i32, u8, iptr, index, &i32 in and &i32 in/out; a UTF-8 text for
// text; the capacity for tbuf+cap and buf<S>+cap+&cnt; the record count for
// buf<S>+count; hex bytes for rec<S> (zero-padded to S), arr<S> (whole
// records; count follows from them) and bytes (len follows). Outputs get
// storage of their own; a connection handle (link) is the caller's to supply.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/catalogue/rows.h"

namespace tdctl {

// The most a buffer argument may ask for: no reply carries more than the
// connection's 1 MiB reply buffer, so larger buffers could never be filled.
constexpr int64_t kMaxBufferBytes = 1 << 20;

// What the caller types for one input: "a2 (cap: characters of the text)".
struct CommandLineInput {
  int arg;  // 1-based position of the argument the token is for
  std::string description;
};

// The inputs of `row` in command-line order; false with a reason when the
// row has an argument that cannot come from the command line.
bool RowInputs(const td::CatalogueRow& row, std::vector<CommandLineInput>* inputs,
               std::string* error);

// "a1 (i32), a2 (text)" or "no arguments".
std::string DescribeInputs(const std::vector<CommandLineInput>& inputs);

struct OutputValue {
  enum Type { kInteger, kText, kBytes, kHandle };
  int arg = 0;       // 1-based position
  std::string kind;  // the notation of the argument: "&i32", "tbuf", "buf<16>", "&cnt"
  Type type = kInteger;
  int64_t integer = 0;
  std::string text;            // UTF-8
  std::vector<uint8_t> bytes;  // records: whole records only
  int32_t recordSize = 0;      // for records, the size of one
  std::string note;            // what looked wrong about the output, or ""
};

class CCallArguments {
 public:
  // Builds the arguments of `row` from `tokens`; false with a one-line reason
  // (a wrong count says what the row expects).
  bool Build(const td::CatalogueRow& row, const std::vector<std::string>& tokens,
             std::string* error);
  // Whether the row takes a connection handle, which SetLink supplies.
  bool needsLink() const;
  void SetLink(intptr_t handle);
  // One machine word per argument of the row, in its order.
  const intptr_t* words() const { return words_.data(); }
  int count() const { return static_cast<int>(words_.size()); }
  // The outputs as the call left them, in argument order.
  std::vector<OutputValue> Outputs() const;

 private:
  enum Role {
    kValue,        // passed by value
    kReadArea,     // storage the function reads (text, rec, arr, bytes, &i32 in)
    kOutInteger,   // &i32 (and &i32 in/out): an output integer
    kOutUnsigned,  // &u32
    kOutShort,     // &u16
    kOutByte,      // &u8
    kLinkValue,    // link: the handle given by SetLink
    kOutHandle,    // &link
    kOutText,      // tbuf of `units` characters
    kOutRecords,   // buf<S> or &rec<S>: up to `units` records of `size` bytes
    kCountOf,      // &cnt of the record output at `link`
  };
  struct Argument {
    Role role = kValue;
    std::string kind;
    intptr_t value = 0;
    std::vector<uint8_t> storage;
    int64_t units = 0;  // characters or records of the storage
    int32_t size = 0;   // record size
    int link = -1;      // kOutRecords: the argument whose integer counts the
                        // records written (-1: all of them count)
  };

  const td::CatalogueRow* row_ = nullptr;
  std::vector<Argument> args_;
  std::vector<intptr_t> words_;
};

}  // namespace tdctl
