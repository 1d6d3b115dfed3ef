/*
 * Finds library exports by ordinal and calls them with plain machine words. Two row lists expand
 * into a constant table that pairs each ordinal with its own instance of CallExport, which passes
 * the words on to the function it was made for. Bind looks ordinals up there once and keeps the
 * callers, and Call then searches only those, so Bind must come first, and SetLink too when twins
 * are used.
 */
#include "tools/tdctl/exports.h"

#include <stdexcept>

#include "api/catalogue/rows.h"
#include "api/catalogue/word_call.h"
#include "tdapi/tdapi.h"

namespace tdctl {

namespace {

template <auto Function>
int32_t CallExport(const intptr_t* words) {
  return td::CallWithWords(Function, words);
}

struct Entry {
  int32_t ordinal;
  ExportCall call;
};

// One entry per row of the export table (aliases included), then one per
// handle twin.
#undef TD_CATALOGUE_ROW
#define TD_CATALOGUE_ROW(ordinal, name, ...) {ordinal, &CallExport<&name>},
#define TD_TWIN_ROW(twinOrdinal, name, ordinal) {twinOrdinal, &CallExport<&name>},
const Entry kExports[] = {
#include "export_rows.inc"
#include "twin_rows.inc"
};
#undef TD_CATALOGUE_ROW
#undef TD_TWIN_ROW

}  // namespace

ExportCall ExportFor(int32_t ordinal) {
  for (const Entry& e : kExports)
    if (e.ordinal == ordinal) return e.call;
  return nullptr;
}

bool CBoundExports::Bind(std::initializer_list<int32_t> ordinals, bool twins, std::string* error) {
  twins_ = twins;
  bound_.clear();
  for (int32_t ordinal : ordinals) {
    const int32_t called = Called(ordinal);
    const ExportCall call = ExportFor(called);
    if (!call) {
      *error = "this build's library has no export with ordinal " + std::to_string(called);
      return false;
    }
    // Kept under the plain ordinal even for a twin: 421 may hold the caller of 1421, so Call is
    // given 421 either way.
    bound_.push_back({ordinal, call});
  }
  return true;
}

int32_t CBoundExports::Called(int32_t ordinal) const {
  return twins_ ? td::kTwinOffset + ordinal : ordinal;
}

// Unused places stay zero, so a call with too few words passes zeros, not stack contents.
int32_t CBoundExports::Call(int32_t ordinal, std::initializer_list<intptr_t> words) const {
  // The longest row has kMaxRowArgs arguments; a twin one more.
  intptr_t all[td::kMaxRowArgs + 1] = {};
  size_t n = 0;
  if (twins_) all[n++] = link_;
  for (intptr_t w : words) {
    if (n == sizeof all / sizeof all[0]) throw std::logic_error("too many words for an export");
    all[n++] = w;
  }
  for (const Bound& b : bound_)
    if (b.ordinal == ordinal) return b.call(all);
  throw std::logic_error("ordinal " + std::to_string(ordinal) + " was not bound");
}

}  // namespace tdctl
