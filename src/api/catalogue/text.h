// Catalogue patterns whose output is a text: the slot fills a buffer that the
// call holds (fixed, temporary or bounded), and the text is then copied into
// the caller's buffer. Every copy stays inside the caller's cap characters
// and inside the buffer the slot was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "api/catalogue/args.h"
#include "api/core/dispatch.h"
#include "api/core/remote_branch.h"
#include "api/core/slot_types.h"

namespace td {

// The buffer of the 128-character bounded copies (ordinals 223 and 289).
constexpr int32_t kBoundedLocalChars = 128;

// How many characters a bounded copy writes into the caller's buffer.
enum CopyExtent {
  kCopyCap,        // allocated buffer of cap characters; cap copied
  kCopyReported,   // allocated buffer of cap characters; n as the slot left it
  kCopyFromLocal,  // local buffer of 128 characters; cap copied
};

// Finishes a text output: a negative result leaves the empty text; otherwise
// the text in `source` (at most `sourceChars` characters read) is copied,
// cut to cap - 1 characters and terminated. cap <= 0 writes nothing.
void FinishText(Result r, tdchar* tbuf, int32_t cap, const tdchar* source, size_t sourceChars);

// Writes exactly m characters into dst: the text of source (at most
// sourceChars read), zeros behind it, and character m - 1 set to 0.
// m <= 0 writes nothing.
void CopyPadded(tdchar* dst, int32_t m, const tdchar* source, size_t sourceChars);

// The empty text in a caller's buffer, when it has room for one character.
inline void SetEmptyText(tdchar* tbuf, int32_t cap) {
  if (cap > 0) tbuf[0] = 0;
}

// Heap storage of caller-sized texts, zero-filled so that nothing the slot
// left unwritten is ever copied; null when chars is negative or memory is
// short (never an exception: a size beyond the address space is just short
// memory). Holds at least one character so cap 0 has a valid buffer.
struct HeapText {
  static tdchar* Allocate(int32_t chars) {
    if (chars < 0) return nullptr;
    return static_cast<tdchar*>(
        std::calloc(chars > 0 ? static_cast<size_t>(chars) : 1, sizeof(tdchar)));
  }
  static void Release(tdchar* p) { std::free(p); }
};

// A caller-sized text buffer owned for one call.
template <class Alloc>
class TextAllocation {
 public:
  explicit TextAllocation(int32_t chars) : p_(Alloc::Allocate(chars)) {}
  ~TextAllocation() {
    if (p_) Alloc::Release(p_);
  }
  TextAllocation(const TextAllocation&) = delete;
  TextAllocation& operator=(const TextAllocation&) = delete;
  tdchar* get() const { return p_; }

 private:
  tdchar* p_;
};

// Local part of (…, tbuf, cap): the slot fills a local buffer of B characters;
// it receives (…, buffer) or, WithCap, (…, buffer, the smaller of cap and B).
template <int Slot, int B, bool WithCap, class... A>
Result FixedBufferLocal(IController* c, A... a) {
  constexpr std::size_t n = sizeof...(A);
  static_assert(std::is_same_v<args::At<n - 2, A...>, tdchar*> &&
                std::is_same_v<args::At<n - 1, A...>, int32_t>);
  std::tuple<A...> t(a...);
  tdchar* const tbuf = std::get<n - 2>(t);
  const int32_t cap = std::get<n - 1>(t);
  tdchar local[B] = {};
  // A slot that honours the cap it is given must not be told more room than
  // the local buffer has.
  const int32_t slotCap = cap < B ? cap : B;
  const Result r = args::CallPicked(
      [&](auto... lead) {
        if constexpr (WithCap)
          return SlotCall<Slot>(c, lead..., &local[0], slotCap);
        else
          return SlotCall<Slot>(c, lead..., &local[0]);
      },
      t, std::make_index_sequence<n - 2>{});
  FinishText(r, tbuf, cap, local, B);
  return r;
}

// Local part of (…, tbuf, cap, …): the slot fills a temporary buffer of cap
// characters and receives its address and the address of a copy of cap,
// which it may change; the library keeps the caller's cap.
template <int Slot, class Alloc = HeapText, class... A>
Result TemporaryBufferLocal(IController* c, A... a) {
  constexpr std::size_t p = args::TextBufferIndex<A...>();
  static_assert(p + 1 < sizeof...(A) && std::is_same_v<args::At<p + 1, A...>, int32_t>,
                "a temporary buffer output has tbuf, cap");
  std::tuple<A...> t(a...);
  tdchar* const tbuf = std::get<p>(t);
  const int32_t cap = std::get<p + 1>(t);
  TextAllocation<Alloc> temp(cap);
  if (!temp.get()) return kE_OUTOFMEMORY;
  int32_t slotCap = cap;
  auto in = std::tuple_cat(t, std::make_tuple(temp.get(), &slotCap));
  const Result r = args::CallPicked(
      [c](auto... picked) { return SlotCall<Slot>(c, picked...); }, in,
      args::ReplaceTextBuffer<p, sizeof...(A)>(std::make_index_sequence<sizeof...(A)>{}));
  FinishText(r, tbuf, cap, temp.get(), static_cast<size_t>(cap));
  return r;
}

// Local part of (…, tbuf, cap): the slot fills a buffer held by the call and
// receives (…, buffer, &n), n being the buffer's size; then m characters are
// copied padded with zeros and terminated at m - 1 (see CopyExtent).
template <int Slot, CopyExtent Extent, class Alloc = HeapText, class... A>
Result BoundedCopyLocal(IController* c, A... a) {
  constexpr std::size_t k = sizeof...(A);
  static_assert(std::is_same_v<args::At<k - 2, A...>, tdchar*> &&
                std::is_same_v<args::At<k - 1, A...>, int32_t>);
  std::tuple<A...> t(a...);
  tdchar* const tbuf = std::get<k - 2>(t);
  const int32_t cap = std::get<k - 1>(t);
  auto run = [&](tdchar* buffer, int32_t size) {
    int32_t n = size;
    const Result r =
        args::CallPicked([&](auto... lead) { return SlotCall<Slot>(c, lead..., buffer, &n); }, t,
                         std::make_index_sequence<k - 2>{});
    if (r < 0) {
      SetEmptyText(tbuf, cap);
      return r;
    }
    // The slot's n never widens the copy beyond the caller's buffer.
    const int32_t m = Extent == kCopyReported ? (n < cap ? n : cap) : cap;
    CopyPadded(tbuf, m, buffer, static_cast<size_t>(size));
    return r;
  };
  if constexpr (Extent == kCopyFromLocal) {
    tdchar local[kBoundedLocalChars] = {};
    return run(local, kBoundedLocalChars);
  } else {
    TextAllocation<Alloc> allocated(cap);
    if (!allocated.get()) return kE_OUTOFMEMORY;
    return run(allocated.get(), cap);
  }
}

// The exported forms.
template <int Slot, int Code, int B, bool WithCap, class... A>
Result FixedBuffer(A... a) {
  return Dispatch([&](IController* c) { return FixedBufferLocal<Slot, B, WithCap>(c, a...); },
                  [&] { return RemoteCommand<Code>(a...); });
}

template <int Slot, int Code, class... A>
Result TemporaryBuffer(A... a) {
  return Dispatch([&](IController* c) { return TemporaryBufferLocal<Slot>(c, a...); },
                  [&] { return RemoteCommand<Code>(a...); });
}

template <int Slot, int Code, CopyExtent Extent, class... A>
Result BoundedCopy(A... a) {
  return Dispatch([&](IController* c) { return BoundedCopyLocal<Slot, Extent>(c, a...); },
                  [&] { return RemoteCommand<Code>(a...); });
}

}  // namespace td
