#include "platform/sync.h"

#include <pthread.h>

namespace td::platform {

static_assert(sizeof(pthread_mutex_t) <= 64, "storage of CriticalSection too small");

// A critical section is recursive on Windows; the POSIX mutex is made so too.
CriticalSection::CriticalSection() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(storage_), &attr);
  pthread_mutexattr_destroy(&attr);
}
CriticalSection::~CriticalSection() {
  pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage_));
}
void CriticalSection::Enter() { pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_)); }
void CriticalSection::Leave() {
  pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_));
}

// A Windows mutex may be taken again by its owner, so this one is recursive too.
Mutex::Mutex() {
  auto* m = new pthread_mutex_t;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  if (pthread_mutex_init(m, &attr) == 0) {
    handle_ = m;
  } else {
    delete m;
  }
  pthread_mutexattr_destroy(&attr);
}
Mutex::~Mutex() { Close(); }
bool Mutex::Wait() { return pthread_mutex_lock(static_cast<pthread_mutex_t*>(handle_)) == 0; }
void Mutex::Release() { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(handle_)); }
void Mutex::Close() {
  if (handle_) {
    auto* m = static_cast<pthread_mutex_t*>(handle_);
    pthread_mutex_destroy(m);
    delete m;
  }
  handle_ = nullptr;
}

}  // namespace td::platform
