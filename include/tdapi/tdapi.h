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
