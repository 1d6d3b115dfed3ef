// Threads on POSIX: a detached pthread plus a small shared record that tells
// a waiter when the procedure has returned (Windows waits on the thread
// handle; pthread_join cannot wait with a limit).
#include "platform/thread.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace td::platform {

struct ThreadObject {
  ThreadProc proc;
  void* argument;
  uint32_t id;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  // The thread and the handle each hold one reference.
  std::atomic<int> references{2};
};

namespace {

// Thread identifiers are handed out in start order; 0 is never used.
std::atomic<uint32_t> gNextThreadId{1};
thread_local uint32_t tThreadId = 0;

void Release(ThreadObject* t) {
  if (t->references.fetch_sub(1) == 1) delete t;
}

void* Trampoline(void* raw) {
  auto* t = static_cast<ThreadObject*>(raw);
  tThreadId = t->id;
  t->proc(t->argument);
  {
    std::lock_guard<std::mutex> lock(t->lock);
    t->done = true;
  }
  t->ended.notify_all();
  Release(t);
  return nullptr;
}

}  // namespace

ThreadHandle StartThread(ThreadProc proc, void* argument, uint32_t* threadId) {
  auto* t = new ThreadObject;
  t->proc = proc;
  t->argument = argument;
  t->id = gNextThreadId.fetch_add(1);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, Trampoline, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete t;
    return nullptr;
  }
  if (threadId) *threadId = t->id;
  return t;
}

bool WaitForThread(ThreadHandle thread, int timeoutMs) {
  if (!thread) return false;
  std::unique_lock<std::mutex> lock(thread->lock);
  if (timeoutMs < 0) {
    thread->ended.wait(lock, [thread] { return thread->done; });
    return true;
  }
  return thread->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [thread] { return thread->done; });
}

void CloseThread(ThreadHandle thread) {
  if (thread) Release(thread);
}

uint32_t CurrentThreadId() {
  if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1);
  return tThreadId;
}

void SleepMs(uint32_t ms) {
  timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace td::platform
