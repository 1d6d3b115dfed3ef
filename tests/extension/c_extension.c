/*
 * The extension interfaces as a C extension writes them: the documented
 * header compiles as strict C, and a table filled with designated
 * initialisers takes functions of exactly the slots' types (a mismatch is an
 * error under -Werror). Built, not run: the library's tests load the
 * recording extension.
 */
#include "tdapi/tdapi_extension.h"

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

static int32_t TDAPI_CALL Answer279(IUserDll* self, int32_t a1, double a2, double a3, double a4, double a5) {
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
  return 0;
}
static void TDAPI_CALL DestroyReader(IUserDll* self, IUserXmlReader* reader) {
  (void)self;
  (void)reader;
}

static const IUserDllVtbl kTable = {
    .Api265 = Answer265,
    .Api216 = Answer216,
    .Api279 = Answer279,
    .CreateXmlReader = CreateReader,
    .DestroyXmlReader = DestroyReader,
};
static IUserDll kDll = {&kTable};

int32_t TDAPI_CALL TdCExtensionFactory(IUserDll** out);
int32_t TDAPI_CALL TdCExtensionFactory(IUserDll** out) {
  *out = &kDll;
  return 0;
}
