/*
 * A user extension written in C from the documented header alone, as
 * docs/extension.md shows: strict C (every warning an error, so a function
 * of another type than its slot's does not build), a few slots filled with
 * designated initialisers, a reader object. The CExtension tests load it in
 * place of the recording extension.
 */
#include "tdapi/tdapi_extension.h"

#ifdef _WIN32
#  define TD_C_EXPORT
#else
#  define TD_C_EXPORT __attribute__((visibility("default")))
#endif

/* Readers made and not yet destroyed. */
static int32_t gReadersAlive;

static int32_t TDAPI_CALL Answer265(IUserDll* self, int32_t a1, int32_t a2, int32_t a3) {
  (void)self;
  return a1 + a2 + a3;
}

static const TDCHAR kText[] = {'o', 'k', 0};
static const TDCHAR* TDAPI_CALL Answer216(IUserDll* self, const TDCHAR* text) {
  (void)self;
  (void)text;
  return kText;
}

static int32_t TDAPI_CALL Answer279(IUserDll* self, int32_t a1, double a2, double a3, double a4,
                                    double a5) {
  (void)self;
  return a1 + (int32_t)(a2 + a3 + a4 + a5);
}

static int32_t TDAPI_CALL Read(IUserXmlReader* self) {
  (void)self;
  return 1;
}
static const IUserXmlReaderVtbl kReaderTable = {.read = Read};
static IUserXmlReader kReader = {&kReaderTable};

static int32_t TDAPI_CALL CreateReader(IUserDll* self, IUserXmlReader** out) {
  (void)self;
  *out = &kReader;
  ++gReadersAlive;
  return 0;
}
static void TDAPI_CALL DestroyReader(IUserDll* self, IUserXmlReader* reader) {
  (void)self;
  if (reader == &kReader) --gReadersAlive;
}

static const IUserDllVtbl kTable = {
    .Api265 = Answer265,
    .Api216 = Answer216,
    .Api279 = Answer279,
    .CreateXmlReader = CreateReader,
    .DestroyXmlReader = DestroyReader,
};
static IUserDll kDll = {&kTable};

/* The factory: ordinal 1 on Windows (c_extension.def), TdOrdinal1 on Linux. */
TD_C_EXPORT int32_t TDAPI_CALL TdCExtensionFactory(IUserDll** out);
TD_C_EXPORT int32_t TDAPI_CALL TdCExtensionFactory(IUserDll** out) {
  *out = &kDll;
  return 0;
}
#ifndef _WIN32
TD_C_EXPORT int32_t TdOrdinal1(IUserDll** out);
TD_C_EXPORT int32_t TdOrdinal1(IUserDll** out) { return TdCExtensionFactory(out); }
#endif

TD_C_EXPORT int32_t TdCExtensionReadersAlive(void);
TD_C_EXPORT int32_t TdCExtensionReadersAlive(void) { return gReadersAlive; }
