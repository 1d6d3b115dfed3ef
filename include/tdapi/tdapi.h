/*
 * TDAPI — client library of the controller: the public interface.
 *
 * Every export is a plain function identified by its ordinal. On Windows the
 * DLL exports ordinals only (no names); link the import library to call the
 * functions by these names, or bind by ordinal with GetProcAddress. On Linux
 * each function is a C symbol of libtdapi.so under the name given here, and
 * TdApiByOrdinal() finds one by ordinal.
 *
 * Integers are 32-bit on every platform. Texts are UTF-16 (TDCHAR).
 * Pointers, and the receiver values of the alarm registration, are
 * pointer-sized.
 */
#ifndef TDAPI_TDAPI_H
#define TDAPI_TDAPI_H

#include <stdint.h>

/* TDRESULT, the result constants TD_S_OK, TD_E_*, and the transport statuses. */
#include "tdapi/tdapi_status.h"

#if defined(_WIN32)
#  include <wchar.h>
typedef wchar_t TDCHAR;
#  define TDAPI_CALL __stdcall
#else
#  ifndef __cplusplus
#    include <uchar.h>
#  endif
typedef char16_t TDCHAR;
#  define TDAPI_CALL
#endif

#if defined(_WIN32)
#  define TDAPI_EXPORT
#elif defined(TDAPI_BUILDING)
#  define TDAPI_EXPORT __attribute__((visibility("default")))
#else
#  define TDAPI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A connection handle: one connection to one controller host, opened by
 * OpenLink and owned by the library until CloseLink, or until the library
 * is unloaded. Opaque; null is no handle. */
typedef void* TDLINK;

/* The application's retry functions, registered with SetRetryingCallback,
 * SetRetriedCallback and SetConfirmRetryCallback (library-wide: one function
 * of each kind serves every connection it was registered on). The library
 * calls them on the thread of a remote call while that call holds its
 * connection, so no other call on that connection proceeds until they return.
 * `client` tells connections apart; it is not a TDLINK. `text` is valid during
 * the call only. Their results are not used; an exception thrown by one of
 * them is caught by the library and shown in a message box, and the remote
 * call goes on.
 *
 * TdRetryingFn: a step of a remote call failed with `status` (a
 * TdTransportStatus widened to 32 bits); `text` names the step, e.g.
 * "DoCmd:RecvCmd:Recv Data". The library retries, resends or reconnects
 * without limit; store 1 through `abortFlag` (0 on entry) to end the call
 * with that failure instead.
 *
 * TdRetriedFn: a remote call that needed retries has succeeded.
 *
 * TdConfirmRetryFn: the command connection as a call finds it: `state` 1 is
 * up, 0 is down (a reconnection follows). */
typedef void(TDAPI_CALL* TdRetryingFn)(void* client, uint32_t status, const TDCHAR* text,
                                       int32_t* abortFlag);
typedef void(TDAPI_CALL* TdRetriedFn)(void* client, const TDCHAR* text);
typedef void(TDAPI_CALL* TdConfirmRetryFn)(void* client, int32_t state);

/* A file transfer running in the background, started by UploadFile,
 * DownloadFile or DownloadRequestedFile and owned by the application until it
 * passes it to DestroyTransfer. Opaque; null is no transfer. */
typedef void* TDTRANSFER;

/* The application's completion function of a transfer (UploadFile,
 * DownloadFile, DownloadRequestedFile, SetTransferCallback). The library
 * calls it exactly once, when the transfer has ended, with the transfer and
 * its result: 0 when the file went through, else a TdTransportStatus or the
 * host's nonzero upload result, widened to 32 bits. It runs on the transfer's
 * own worker thread, or on the thread inside WaitTransfer when one waits
 * there. It may call DestroyTransfer on its own transfer (the library frees it
 * once the function has returned to the worker) and any other function of the
 * library; it must not wait for its own transfer. Its result is not used. */
typedef void(TDAPI_CALL* TdTransferDoneFn)(TDTRANSFER transfer, int32_t result);

#if !defined(_WIN32)
/* The export with the given ordinal, or null when the library has none. */
TDAPI_EXPORT void* TDAPI_CALL TdApiByOrdinal(int ordinal);
#endif

#ifdef __cplusplus
}
#endif

/* Every export, grouped, with its parameters and what it does (generated). */
#include "tdapi/tdapi_exports.h"

#endif /* TDAPI_TDAPI_H */
