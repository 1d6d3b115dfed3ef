// The bridges between the connection's retry hooks and the application's
// retry functions: each reads the application's function from the library
// state when it is called, and an exception the function throws stops here.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "tdapi/tdapi.h"
#include "transport/client.h"

namespace td {

class CTCPClientLink;

// Calls the application's TCPRetrying with the same arguments; an exception
// shows "TCPRetrying: Application Error" and the transaction goes on.
void RetryingAdapter(CTCPFunctionClient* client, uint32_t status, const tdchar* text,
                     int32_t* abortFlag);
// Calls the application's TCPRetried; an exception shows "TCPRetried: Application Error".
void RetriedAdapter(CTCPFunctionClient* client, const tdchar* text);
// Calls the application's TCPConfirmRetry; an exception shows
// "TCPConfirmRetry: Application Error".
void ConfirmRetryAdapter(CTCPFunctionClient* client, int32_t state);

// Stores the application's function library-wide (null: none) and installs
// its adapter on `link`, so that link's failures reach the function.
void UseRetrying(CTCPClientLink& link, TdRetryingFn fn);
void UseRetried(CTCPClientLink& link, TdRetriedFn fn);
void UseConfirmRetry(CTCPClientLink& link, TdConfirmRetryFn fn);

}  // namespace td
