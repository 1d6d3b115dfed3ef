// The lock rules written into the code: clang's thread-safety analysis
// (-Wthread-safety) checks them at compile time; every other compiler sees
// nothing. A capability is a lock type (CAPABILITY); a member names the lock
// that guards it (GUARDED_BY, or PT_GUARDED_BY for what a pointer points
// to); a function names the locks it needs held (EXCLUSIVE_LOCKS_REQUIRED),
// must not be called with (LOCKS_EXCLUDED), or takes and leaves (ACQUIRE,
// RELEASE); a guard object that holds a lock for its lifetime is a
// SCOPED_CAPABILITY.
//
// The analysis knows no recursive lock: it takes a second entry of a lock
// that is held for a fault. A function that enters a recursive lock which
// its caller may hold already therefore carries no LOCKS_EXCLUDED for it.
//
// NO_THREAD_SAFETY_ANALYSIS turns the analysis off for one function; each
// use says in one line why the function is right without it.
#pragma once

#if defined(__clang__)
#  define TD_THREAD_ANNOTATION(x) __attribute__((x))
#else
#  define TD_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TD_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TD_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TD_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TD_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) TD_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) TD_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define EXCLUSIVE_LOCKS_REQUIRED(...) TD_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define LOCKS_EXCLUDED(...) TD_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TD_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TD_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TD_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) TD_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) TD_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TD_THREAD_ANNOTATION(no_thread_safety_analysis)
