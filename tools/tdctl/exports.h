// Calling any export of the table by ordinal, with one machine word per
// argument: the program binds every function by its name in the public
// header, which the import library resolves to its ordinal.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tdctl {

using ExportCall = int32_t (*)(const intptr_t* words);

// The caller of the function exported at `ordinal`, or null when the table
// has none; `words` must hold one word per argument of its row.
ExportCall ExportFor(int32_t ordinal);

// An address as the machine word an export call takes.
template <class T>
intptr_t Word(T* address) {
  return reinterpret_cast<intptr_t>(address);
}

// The exports one command uses, bound once by ordinal: the rows themselves,
// or through a connection handle their twins 1000 + N.
class CBoundExports {
 public:
  // Binds `ordinals` (their twins when `twins`); false with a one-line reason
  // naming the first one this build's library lacks.
  bool Bind(std::initializer_list<int32_t> ordinals, bool twins, std::string* error);
  // The connection handle a twin takes first.
  void SetLink(intptr_t link) { link_ = link; }
  // The export of `ordinal` (one of the bound, given without the 1000) with
  // `words`, after the connection handle for a twin.
  int32_t Call(int32_t ordinal, std::initializer_list<intptr_t> words) const;
  // The ordinal actually called for `ordinal`: itself or its twin.
  int32_t Called(int32_t ordinal) const;

 private:
  struct Bound {
    int32_t ordinal;
    ExportCall call;
  };
  bool twins_ = false;
  intptr_t link_ = 0;
  std::vector<Bound> bound_;
};

}  // namespace tdctl
