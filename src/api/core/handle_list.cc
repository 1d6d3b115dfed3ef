#include "api/core/handle_list.h"

#include <algorithm>
#include <new>

#include "api/core/library.h"
#include "platform/thread.h"

namespace td {

namespace {

// How long closing every handle waits for the calls still running on them:
// once stopped, a call returns at its next wait, at the latest after the
// longest reconnect pause (1 s) and the end of its object's alarm thread
// (at most the alarm connection's 3 s).
constexpr int kCallsEndLimitMs = 10000;
// After the last call in flight freed its object: the few instructions it
// still runs in this library before it has returned to the application.
constexpr uint32_t kCallExitGraceMs = 5;
// The pause between two looks at the objects still alive.
constexpr uint32_t kLivePollMs = 1;

// The connections the calls of this thread hold: a hook of such a call that
// closes every handle must not wait for its own call.
thread_local int tHeldLinks = 0;

// Where the connection of `handle` is in `links`, searched front to back;
// links.end() when it is not there or handle is null.
template <class Links>
auto Position(Links& links, const void* handle) {
  if (!handle) return links.end();
  return std::find_if(links.begin(), links.end(),
                      [handle](const LinkRef& link) { return link.get() == handle; });
}

}  // namespace

LinkRef CHandleList::NewLink() {
  auto* link = new (std::nothrow) CTCPClientLink;
  if (!link) return nullptr;
  try {
    platform::PlainLock guard(liveLock_);
    live_.push_back(link);
  } catch (const std::bad_alloc&) {
    // Not yet known to the list nor counted: only the object to free.
    delete link;
    return nullptr;
  }
  liveCount_.fetch_add(1);
  try {
    return LinkRef(link, [this](CTCPClientLink* l) { Destroy(l); });
  } catch (const std::bad_alloc&) {
    // The reference's constructor has already run the deleter: the object is
    // destroyed, out of the live list and no longer counted.
    return nullptr;
  }
}

void CHandleList::Destroy(CTCPClientLink* link) {
  if (link->OnAlarmThread()) {
    // An alarm receiver closed the handle: its thread still runs in the
    // object and cannot wait for itself. Still counted as alive until then.
    link->DestroyAtAlarmThreadEnd(
        [](void* list, CTCPClientLink* l) { static_cast<CHandleList*>(list)->FinishDestroy(l); },
        this);
    return;
  }
  FinishDestroy(link);
}

void CHandleList::FinishDestroy(CTCPClientLink* link) {
  {
    platform::PlainLock guard(liveLock_);
    live_.erase(std::remove(live_.begin(), live_.end(), link), live_.end());
  }
  delete link;
  // Counted only now: whoever waits for the objects waits for the destructor too.
  liveCount_.fetch_sub(1);
}

void CHandleList::Add(LinkRef link) { links_.push_back(std::move(link)); }

CTCPClientLink* CHandleList::Find(const void* handle) const {
  const auto it = Position(links_, handle);
  return it == links_.end() ? nullptr : it->get();
}

LinkRef CHandleList::Share(const void* handle) const {
  const auto it = Position(links_, handle);
  return it == links_.end() ? nullptr : *it;
}

LinkRef CHandleList::Remove(const void* handle) {
  const auto it = Position(links_, handle);
  if (it == links_.end()) return nullptr;
  LinkRef link = std::move(*it);
  links_.erase(it);
  return link;
}

std::vector<LinkRef> CHandleList::RemoveAll() {
  std::vector<LinkRef> all;
  all.swap(links_);
  return all;
}

// At process exit the other threads are gone, perhaps inside libraryLock.
void CHandleList::AbandonAll() NO_THREAD_SAFETY_ANALYSIS {
  // Each reference is leaked on purpose: no destructor runs for them.
  for (auto& link : links_) new (std::nothrow) LinkRef(std::move(link));
  links_.clear();
}

int CHandleList::AwaitLiveDestroyed(int limitMs) const {
  for (int waited = 0;; ++waited) {
    if (liveCount_.load() <= tHeldLinks) return waited;
    if (waited >= limitMs) return -1;
    platform::SleepMs(kLivePollMs);
  }
}

HeldLink::HeldLink(const void* handle) {
  {
    LibraryLock lock;
    link_ = Handles().Share(handle);
  }
  if (link_) ++tHeldLinks;
}

HeldLink::~HeldLink() {
  if (!link_) return;
  link_.reset();  // the last reference destroys the object here, outside libraryLock
  --tHeldLinks;
}

void CloseAllHandles() {
  std::vector<LinkRef> closing;
  {
    LibraryLock lock;
    closing = Handles().RemoveAll();
    for (size_t i = 0; i < closing.size(); ++i) Library().LowerCount();
  }
  for (const LinkRef& link : closing) link->StopCalls();
  // Front to back; an object a call still holds is freed when that call returns.
  for (LinkRef& link : closing) link.reset();
  // A call that freed its object still runs a few instructions of this
  // library on its way out; the library may be unloaded next.
  if (Handles().AwaitLiveDestroyed(kCallsEndLimitMs) != 0) platform::SleepMs(kCallExitGraceMs);
}

}  // namespace td
