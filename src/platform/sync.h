// Locks. (Atomic values are the standard library's std::atomic.) Each is a
// capability of the thread-safety analysis (thread_annotations.h).
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/thread_annotations.h"

namespace td::platform {

// A recursive lock (a Windows critical section): the owning thread may enter
// again; each Enter needs its Leave. The analysis counts a second entry as a
// fault (see thread_annotations.h).
class CAPABILITY("mutex") CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter() ACQUIRE();
  void Leave() RELEASE();

 private:
  alignas(8) unsigned char storage_[64];
};

// Holds a lock (CriticalSection, PlainMutex) for the lifetime of the guard.
template <class Capability>
class SCOPED_CAPABILITY Held {
 public:
  explicit Held(Capability& lock) ACQUIRE(lock) : lock_(lock) { lock_.Enter(); }
  ~Held() RELEASE() { lock_.Leave(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  Capability& lock_;
};

// An unnamed mutex object (not owned at creation) that is waited for without
// limit and released by its owner.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex();  // creates it; valid() tells whether that succeeded
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  bool valid() const { return handle_ != nullptr; }
  // False only for a mutex that was never created (nothing to wait for):
  // the analysis counts the mutex as held either way.
  bool Wait() ACQUIRE();
  void Release() RELEASE();
  void Close();

 private:
  void* handle_ = nullptr;
};

// A lock of this process that is not recursive and holds no system object:
// the standard library's mutex, made visible to the analysis (libstdc++
// marks its own nothing).
class CAPABILITY("mutex") PlainMutex {
 public:
  PlainMutex() = default;
  PlainMutex(const PlainMutex&) = delete;
  PlainMutex& operator=(const PlainMutex&) = delete;
  void Enter() ACQUIRE() { mutex_.lock(); }
  // Takes the lock only if nobody holds it; true when it did.
  bool TryEnter() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
  void Leave() RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Enters a critical section / a PlainMutex for the lifetime of the guard.
using Lock = Held<CriticalSection>;
using PlainLock = Held<PlainMutex>;

}  // namespace td::platform
