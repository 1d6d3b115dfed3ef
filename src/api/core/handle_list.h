// The connections opened through handles. The list holds the open handles,
// in the order they were opened, and is used only under libraryLock. A
// connection object lives on while a call that found it in the list still
// runs: the list and every such call hold a reference, and the last one to
// let go destroys the object, outside libraryLock. The list also knows every
// object it made that is not yet destroyed, open or closed, so that unloading
// can end their calls and wait for them.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "api/core/library.h"
#include "connection/link.h"
#include "platform/sync.h"
#include "platform/thread_annotations.h"

namespace td {

using LinkRef = std::shared_ptr<CTCPClientLink>;

class CHandleList {
 public:
  CHandleList() = default;
  CHandleList(const CHandleList&) = delete;
  CHandleList& operator=(const CHandleList&) = delete;

  // A new connection object, known to the list until it is destroyed; null
  // when it cannot be allocated. Not yet in the list: see Add.
  LinkRef NewLink();
  // Appends a connection; the list holds it from then on.
  void Add(LinkRef link) EXCLUSIVE_LOCKS_REQUIRED(Library().libraryLock);
  // The connection whose address is `handle`, searched front to back; null
  // when the list does not hold it.
  CTCPClientLink* Find(const void* handle) const EXCLUSIVE_LOCKS_REQUIRED(Library().libraryLock);
  // The same, as a reference that keeps the object alive.
  LinkRef Share(const void* handle) const EXCLUSIVE_LOCKS_REQUIRED(Library().libraryLock);
  // Takes the connection of `handle` out of the list, keeping the order of
  // the others; null when the list does not hold it.
  LinkRef Remove(const void* handle) EXCLUSIVE_LOCKS_REQUIRED(Library().libraryLock);
  // Takes every connection out, front to back.
  std::vector<LinkRef> RemoveAll() EXCLUSIVE_LOCKS_REQUIRED(Library().libraryLock);
  bool empty() const EXCLUSIVE_LOCKS_REQUIRED(Library().libraryLock) { return links_.empty(); }
  // Forgets every connection without destroying it: at process exit the
  // system takes their memory, sockets and threads.
  void AbandonAll();

  // Calls `visit` for every object not yet destroyed, listed or not; its
  // destruction waits meanwhile. Needs no libraryLock.
  template <class Visit>
  void ForEachLive(Visit&& visit) LOCKS_EXCLUDED(liveLock_) {
    platform::PlainLock guard(liveLock_);
    for (CTCPClientLink* link : live_) visit(*link);
  }
  // Waits, at most about `limitMs`, until every object the list made is
  // destroyed, apart from those that calls of the current thread still hold.
  // The number of pauses it waited (0: none was needed), or -1 when some
  // object outlived the limit.
  int AwaitLiveDestroyed(int limitMs) const;

 private:
  // The last reference let go: destroys the object, or, on its own alarm
  // thread, leaves that to the thread's end (FinishDestroy).
  void Destroy(CTCPClientLink* link);
  void FinishDestroy(CTCPClientLink* link);

  // Declared before the list: a connection still listed when the list is
  // torn down is destroyed while they exist.
  platform::PlainMutex liveLock_;
  std::vector<CTCPClientLink*> live_ GUARDED_BY(liveLock_);
  std::atomic<int> liveCount_{0};
  std::vector<LinkRef> links_ GUARDED_BY(Library().libraryLock);
};

// A call's hold on the connection of a handle: taken under libraryLock if
// the list holds the handle, then kept without the lock for the call's
// duration, so that a close meanwhile cannot free the object under it.
class HeldLink {
 public:
  // Not with libraryLock held: the call that follows talks to the host.
  explicit HeldLink(const void* handle) LOCKS_EXCLUDED(Library().libraryLock);
  ~HeldLink();
  HeldLink(const HeldLink&) = delete;
  HeldLink& operator=(const HeldLink&) = delete;

  explicit operator bool() const { return link_ != nullptr; }
  CTCPClientLink& operator*() const { return *link_; }
  CTCPClientLink* operator->() const { return link_.get(); }

 private:
  LinkRef link_;
};

// Closes every handle: takes them out of the list front to back, lowering
// initCount once for each, ends the calls still running on them and on
// handles closed before, destroys those no call holds, and waits a bounded
// time for the calls to return and free the rest.
void CloseAllHandles() LOCKS_EXCLUDED(Library().libraryLock);

}  // namespace td
