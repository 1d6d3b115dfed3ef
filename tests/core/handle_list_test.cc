// The handle list's connection objects when memory runs out: a connection
// whose shared reference cannot be made is freed exactly once, and the
// count of objects not yet freed stays true. The allocations of this thread
// are counted, and one of them made to fail, by the replaced operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "api/core/handle_list.h"

namespace {

thread_local bool tCounting = false;
thread_local int tCounted = 0;
// Counted allocations still to succeed before one fails; -1: none fails.
thread_local int tFailAfter = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (tCounting) {
    ++tCounted;
    if (tFailAfter >= 0 && tFailAfter-- == 0) throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
// GCC takes the replaced pair for a mismatch; malloc and free are the pair.
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#  pragma GCC diagnostic pop
#endif

namespace td {
namespace {

// NewLink with this thread's allocations counted; the k-th fails (from 0)
// when failAt >= 0.
LinkRef CountedNewLink(CHandleList& list, int failAt, int* counted) {
  tCounted = 0;
  tFailAfter = failAt;
  tCounting = true;
  LinkRef link = list.NewLink();
  tCounting = false;
  tFailAfter = -1;
  *counted = tCounted;
  return link;
}

TEST(HandleList, AConnectionWhoseReferenceCannotBeMadeIsFreedOnce) {
  CHandleList list;
  // The last allocation of NewLink is the shared reference's. The second
  // call counts them as every later one makes them (the first may also grow
  // the list's own storage).
  int perLink = 0;
  for (int i = 0; i < 2; ++i) ASSERT_NE(CountedNewLink(list, -1, &perLink), nullptr);
  ASSERT_GT(perLink, 0);
  EXPECT_EQ(list.AwaitLiveDestroyed(0), 0);

  int counted = 0;
  EXPECT_EQ(CountedNewLink(list, perLink - 1, &counted), nullptr);
  EXPECT_EQ(counted, perLink);
  EXPECT_EQ(list.AwaitLiveDestroyed(0), 0) << "the failed object is not left alive";
  // A count lowered twice would call a live object freed.
  LinkRef held = list.NewLink();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(list.AwaitLiveDestroyed(0), -1) << "an object still held counts as alive";
  held.reset();
  EXPECT_EQ(list.AwaitLiveDestroyed(0), 0);
}

}  // namespace
}  // namespace td
