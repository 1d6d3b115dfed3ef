// Threads on POSIX: a joinable pthread plus a small shared record that tells
// a waiter when the procedure has returned (Windows waits on the thread
// handle; pthread_join cannot wait with a limit). A successful wait joins the
// thread, so once it returns the thread runs no more code of this library —
// which matters when the library is about to be unloaded.
#include "platform/thread.h"

#include <limits.h>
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
  pthread_t thread;
  std::mutex joinLock;
  bool joined = false;  // joined or detached: pthread_t no longer ours to use
  // The thread and the handle each hold one reference.
  std::atomic<int> references{2};
};

namespace {

// The sanitizers' instrumentation makes frames several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kStackFactor = 4;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t kStackFactor = 4;
#  else
constexpr size_t kStackFactor = 1;
#  endif
#else
constexpr size_t kStackFactor = 1;
#endif

// The stack size asked for: never below what the system accepts.
size_t StackBytes() {
  const size_t wanted = static_cast<size_t>(kThreadStackBytes) * kStackFactor;
  return wanted < static_cast<size_t>(PTHREAD_STACK_MIN) ? static_cast<size_t>(PTHREAD_STACK_MIN)
                                                         : wanted;
}

// Thread identifiers are handed out in start order; 0 is never used.
std::atomic<uint32_t> gNextThreadId{1};
thread_local uint32_t tThreadId = 0;

void Release(ThreadObject* t) {
  if (t->references.fetch_sub(1) == 1) delete t;
}

// Joins a thread whose procedure has returned (it is about to exit); a thread
// never joins itself.
void JoinEnded(ThreadObject* t) {
  std::lock_guard<std::mutex> lock(t->joinLock);
  if (t->joined || pthread_equal(t->thread, pthread_self())) return;
  pthread_join(t->thread, nullptr);
  t->joined = true;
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
  pthread_attr_t attributes;
  int rc = pthread_attr_init(&attributes);
  if (rc == 0) {
    rc = pthread_attr_setstacksize(&attributes, StackBytes());
    if (rc == 0) rc = pthread_create(&t->thread, &attributes, Trampoline, t);
    pthread_attr_destroy(&attributes);
  }
  if (rc != 0) {
    delete t;
    return nullptr;
  }
  if (threadId) *threadId = t->id;
  return t;
}

bool WaitForThread(ThreadHandle thread, int timeoutMs) {
  if (!thread) return false;
  {
    std::unique_lock<std::mutex> lock(thread->lock);
    if (timeoutMs < 0) {
      thread->ended.wait(lock, [thread] { return thread->done; });
    } else if (!thread->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [thread] { return thread->done; })) {
      return false;
    }
  }
  JoinEnded(thread);
  return true;
}

// A POSIX process runs its teardown while its threads still exist, so the
// last step always comes; the join that follows is immediate.
void WaitForThreadLastStep(ThreadHandle thread, EventHandle lastStep) {
  if (!thread) return;
  WaitForEvents(&lastStep, 1, kWaitInfinite);
  WaitForThread(thread, kWaitInfinite);
}

void CloseThread(ThreadHandle thread) {
  if (!thread) return;
  {
    std::lock_guard<std::mutex> lock(thread->joinLock);
    if (!thread->joined) pthread_detach(thread->thread);
    thread->joined = true;
  }
  Release(thread);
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
