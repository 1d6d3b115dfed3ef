#include "api/remote/retry_adapters.h"

#include "api/core/library.h"
#include "connection/link.h"
#include "platform/ui.h"

namespace td {

void RetryingAdapter(CTCPFunctionClient* client, uint32_t status, const tdchar* text, int32_t* abortFlag) {
  TdRetryingFn fn = Library().appRetrying;
  if (!fn) return;
  try {
    fn(client, status, text, abortFlag);
  } catch (...) {
    platform::ShowMessage(TD_TEXT("TCPRetrying: Application Error"));
  }
}

void RetriedAdapter(CTCPFunctionClient* client, const tdchar* text) {
  TdRetriedFn fn = Library().appRetried;
  if (!fn) return;
  try {
    fn(client, text);
  } catch (...) {
    platform::ShowMessage(TD_TEXT("TCPRetried: Application Error"));
  }
}

void ConfirmRetryAdapter(CTCPFunctionClient* client, int32_t state) {
  TdConfirmRetryFn fn = Library().appConfirmRetry;
  if (!fn) return;
  try {
    fn(client, state);
  } catch (...) {
    platform::ShowMessage(TD_TEXT("TCPConfirmRetry: Application Error"));
  }
}

void UseRetrying(CTCPClientLink& link, TdRetryingFn fn) {
  Library().appRetrying = fn;
  link.SetRetryingHook(&RetryingAdapter);
}

void UseRetried(CTCPClientLink& link, TdRetriedFn fn) {
  Library().appRetried = fn;
  link.SetRetriedHook(&RetriedAdapter);
}

void UseConfirmRetry(CTCPClientLink& link, TdConfirmRetryFn fn) {
  Library().appConfirmRetry = fn;
  link.SetConfirmRetryHook(&ConfirmRetryAdapter);
}

}  // namespace td
