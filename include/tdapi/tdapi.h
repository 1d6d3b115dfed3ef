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

/* Results: signed 32-bit, in the COM manner. */
typedef int32_t TDRESULT;
#define TD_S_OK ((TDRESULT)0)
#define TD_E_FAIL ((TDRESULT)0x80004005u)
#define TD_E_OUTOFMEMORY ((TDRESULT)0x8007000Eu)
#define TD_E_INVALIDARG ((TDRESULT)0x80070057u)

/* Transport statuses: unsigned 16-bit, 0 is success. */
enum TdTransportStatus {
  TCP_OK = 0,
  TCP_FAILED = 1,
  TCP_NOT_STARTED = 2,
  TCP_NO_SOCKET = 3,
  TCP_FAULT = 4,
  TCP_NO_BUFFERS = 5,
  TCP_WOULD_BLOCK = 6,
  TCP_STOPPED = 7,
  TCP_FILE_READ = 8,
  TCP_BAD_ADDRESS = 0x10,
  TCP_INVALID = 0x20,
  TCP_ADDRESS_IN_USE = 0x30,
  TCP_SEARCH_MISMATCH = 0x40,
  TCP_SEARCH_AMBIGUOUS = 0x50,
  TCP_SEARCH_CANCELLED = 0x60,
  TCP_SEARCH_NOT_FOUND = 0x70,
  TCP_SEARCH_BAD_FACTOR = 0x80,
  TCP_HOST_NOT_FOUND = 0x100,
  TCP_TRY_AGAIN = 0x200,
  TCP_REFUSED = 0x300,
  TCP_NET_UNREACHABLE = 0x400,
  TCP_HOST_UNREACHABLE = 0x500,
  TCP_NOT_CONNECTED = 0x600,
  TCP_NOT_LISTENING = 0x700,
  TCP_ABORTED = 0x1000,
  TCP_RESET = 0x2000,
  TCP_NET_RESET = 0x3000,
  TCP_MESSAGE_SIZE = 0x4000,
  TCP_TOO_LARGE = 0x5000,
  TCP_BAD_CRC = 0x6000,
  TCP_BAD_TYPE = 0x8000,
  TCP_WRONG_REPLY = 0x9000,
  TCP_RECV_TIMEOUT = 0xA000,
  TCP_WAIT_TIMEOUT = 0xB000,
  TCP_PEER_CLOSED = 0xC000
};

#if !defined(_WIN32)
/* The export with the given ordinal, or null when the library has none. */
TDAPI_EXPORT void* TDAPI_CALL TdApiByOrdinal(int ordinal);
#endif

#ifdef __cplusplus
}
#endif

/* Every export, one declaration per ordinal, generated from the export table. */
#include "tdapi/tdapi_exports.h"

#endif /* TDAPI_TDAPI_H */
