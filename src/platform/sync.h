// Locks. (Atomic values are the standard library's std::atomic.)
#pragma once

#include <cstdint>

namespace td::platform {

// A recursive lock (a Windows critical section): the owning thread may enter
// again; each Enter needs its Leave.
class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter();
  void Leave();

 private:
  alignas(8) unsigned char storage_[64];
};

// Enters a critical section for the lifetime of the guard.
class Lock {
 public:
  explicit Lock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~Lock() { cs_.Leave(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CriticalSection& cs_;
};

// An unnamed mutex object (not owned at creation) that is waited for without
// limit and released by its owner.
class Mutex {
 public:
  Mutex();  // creates it; valid() tells whether that succeeded
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  bool valid() const { return handle_ != nullptr; }
  bool Wait();
  void Release();
  void Close();

 private:
  void* handle_ = nullptr;
};

}  // namespace td::platform
