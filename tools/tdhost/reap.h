// Threads that serve one connection or one transfer each, kept in a list
// until they end.
#pragma once

#include <list>
#include <memory>
#include <mutex>

namespace tdhost {

// Takes the entries whose `done` is set (every entry when `all`) out of
// `items` under `lock`, then joins their `thread` outside it.
template <typename T>
void ReapFinished(std::mutex& lock, std::list<std::unique_ptr<T>>& items, bool all) {
  std::list<std::unique_ptr<T>> finished;
  {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = items.begin(); it != items.end();) {
      if (all || (*it)->done) {
        finished.push_back(std::move(*it));
        it = items.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& item : finished)
    if (item->thread.joinable()) item->thread.join();
}

}  // namespace tdhost
