// The connections opened through handles: owned by the list, kept in the
// order they were opened. Used only under libraryLock.
#pragma once

#include <memory>
#include <vector>

#include "connection/link.h"

namespace td {

class CHandleList {
 public:
  CHandleList() = default;
  CHandleList(const CHandleList&) = delete;
  CHandleList& operator=(const CHandleList&) = delete;

  // Appends a connection; the list owns it from then on.
  void Add(std::unique_ptr<CTCPClientLink> link);
  // The connection whose address is `handle`, searched front to back; null
  // when the list does not hold it.
  CTCPClientLink* Find(const void* handle) const;
  // Destroys the connection of `handle` and removes it, keeping the order of
  // the others; false when the list does not hold it.
  bool Destroy(const void* handle);
  // Destroys the front connection and removes it; false when empty.
  bool DestroyFront();
  bool empty() const { return links_.empty(); }
  // Every connection, front to back.
  const std::vector<std::unique_ptr<CTCPClientLink>>& links() const { return links_; }
  // Forgets every connection without destroying it: at process exit the
  // system takes their memory, sockets and threads.
  void AbandonAll();

 private:
  std::vector<std::unique_ptr<CTCPClientLink>> links_;
};

// Destroys every connection of the list, front to back, lowering initCount
// once for each; under libraryLock.
void CloseAllHandles();

}  // namespace td
