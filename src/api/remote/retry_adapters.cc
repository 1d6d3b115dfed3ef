#include "api/remote/retry_adapters.h"

#include "api/core/library.h"
#include "connection/link.h"
#include "platform/ui.h"

namespace td {

namespace {

// Calls the application's function `fn` (none: nothing) with `args`; an
// exception it throws shows `message` and goes no further.
template <class Fn, class... A>
void CallApplication(Fn fn, const tdchar* message, A... args) {
  // Null is possible with the adapter installed: registering null replaces the function but not
  // the hook.
  if (!fn) return;
  try {
    fn(args...);
  } catch (...) {
    platform::ShowMessage(message);
  }
}

}  // namespace

void RetryingAdapter(CTCPFunctionClient* client, uint32_t status, const tdchar* text,
                     int32_t* abortFlag) {
  CallApplication(Library().appRetrying.load(), TD_TEXT("TCPRetrying: Application Error"), client,
                  status, text, abortFlag);
}

void RetriedAdapter(CTCPFunctionClient* client, const tdchar* text) {
  CallApplication(Library().appRetried.load(), TD_TEXT("TCPRetried: Application Error"), client,
                  text);
}

void ConfirmRetryAdapter(CTCPFunctionClient* client, int32_t state) {
  CallApplication(Library().appConfirmRetry.load(), TD_TEXT("TCPConfirmRetry: Application Error"),
                  client, state);
}

void UseRetrying(CTCPClientLink& link, TdRetryingFn fn) {
  Library().appRetrying.store(fn);
  link.SetRetryingHook(&RetryingAdapter);
}

void UseRetried(CTCPClientLink& link, TdRetriedFn fn) {
  Library().appRetried.store(fn);
  link.SetRetriedHook(&RetriedAdapter);
}

void UseConfirmRetry(CTCPClientLink& link, TdConfirmRetryFn fn) {
  Library().appConfirmRetry.store(fn);
  link.SetConfirmRetryHook(&ConfirmRetryAdapter);
}

}  // namespace td
