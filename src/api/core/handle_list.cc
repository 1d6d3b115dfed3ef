#include "api/core/handle_list.h"

#include <algorithm>

#include "api/core/library.h"

namespace td {

void CHandleList::Add(std::unique_ptr<CTCPClientLink> link) { links_.push_back(std::move(link)); }

CTCPClientLink* CHandleList::Find(const void* handle) const {
  if (!handle) return nullptr;
  for (const auto& link : links_)
    if (link.get() == handle) return link.get();
  return nullptr;
}

bool CHandleList::Destroy(const void* handle) {
  auto it = std::find_if(links_.begin(), links_.end(),
                         [handle](const auto& link) { return link.get() == handle; });
  if (!handle || it == links_.end()) return false;
  // The connection is destroyed while it is still listed, as the list's
  // owner: its alarm thread is stopped and awaited first.
  it->reset();
  links_.erase(it);
  return true;
}

void CHandleList::AbandonAll() {
  for (auto& link : links_) static_cast<void>(link.release());
  links_.clear();
}

bool CHandleList::DestroyFront() {
  if (links_.empty()) return false;
  links_.front().reset();
  links_.erase(links_.begin());
  return true;
}

void CloseAllHandles() {
  LibraryLock lock;
  CHandleList& list = Handles();
  while (!list.empty()) {
    Library().LowerCount();
    list.DestroyFront();
  }
}

}  // namespace td
