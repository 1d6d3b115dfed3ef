// Calling any export of the table with arguments built from its descriptor
// row, and what the row says its slot must then receive.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/catalogue/rows.h"
#include "api/catalogue/word_call.h"
#include "platform/types.h"
#include "tdapi/tdapi.h"

namespace td::test {

// Calls an export of type Fn with one machine word per argument, each word
// converted to the declared parameter type.
template <class Fn>
int32_t Invoke(void* function, const intptr_t* words) {
  return CallWithWords(reinterpret_cast<Fn>(function), words);
}

using Invoker = int32_t (*)(void* function, const intptr_t* words);

// The invoker of an ordinal's function (aliases included); null for none.
Invoker InvokerFor(int32_t ordinal);

// The catalogue rows a walk over the generated functions calls: every one
// but the hand-written ones.
inline int GeneratedCatalogueRowCount() {
  int count = 0;
  for (const CatalogueRow& row : kCatalogueRows)
    if (row.pattern != kHandWritten) ++count;
  return count;
}

// Sizes that the built arguments use.
constexpr int32_t kTextCap = 6;     // tbuf characters
constexpr int32_t kRecordCap = 3;   // buf<S>+cap+&cnt records
constexpr int32_t kArrayCount = 2;  // arr<S>+count and buf<S>+count records
constexpr int32_t kByteLength = 5;  // bytes+len

// Storage and words for one call of a row; the words identify the row and
// the position of each argument.
class RowCall {
 public:
  explicit RowCall(const CatalogueRow& row);
  const intptr_t* words() const { return words_.data(); }
  intptr_t word(int i) const { return words_[static_cast<size_t>(i)]; }
  int count() const { return static_cast<int>(words_.size()); }

  // What the slot receives after the interface pointer, widened as the
  // recorder widens it; nullopt where the library passes a buffer of its own.
  std::vector<std::optional<int64_t>> expectedSlotArgs() const;

 private:
  const CatalogueRow& row_;
  std::vector<intptr_t> words_;
  std::vector<std::unique_ptr<uint8_t[]>> storage_;
  std::vector<tdstring> texts_;
};

}  // namespace td::test
