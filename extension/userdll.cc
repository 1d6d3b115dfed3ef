// The extension's interface (IUserDll) and its factory. Slots 42 to 45 make
// and destroy the XML reader and writer objects; every other slot gives the
// answer the library itself gives while no extension is loaded (0, -1,
// E_FAIL, nothing, a null text), so that an installation with this
// extension behaves as one without for those calls, and a copy of this file
// has one place per call to put its own work.
#include "objects.h"

namespace tduser {

namespace {

using I = int32_t;

// A slot that takes `Args` and answers `Value`.
template <int32_t Value, class... Args>
int32_t TDAPI_CALL Answer(IUserDll*, Args...) {
  return Value;
}

// A slot that takes `Args` and does nothing.
template <class... Args>
void TDAPI_CALL Nothing(IUserDll*, Args...) {}

// Slot 22 (ordinal 202): an empty text in its buffer, result 1.
int32_t TDAPI_CALL EmptyText(IUserDll*, int32_t, int32_t, TDCHAR* buffer) {
  if (buffer) buffer[0] = 0;
  return 1;
}

// Slot 38 (ordinals 216 and 228): no text.
const TDCHAR* TDAPI_CALL NoText(IUserDll*, const TDCHAR*) { return nullptr; }

// Slots 42 to 45: the XML objects. A creation answers 0, or E_OUTOFMEMORY
// with null when the object cannot be made.
int32_t TDAPI_CALL CreateReader(IUserDll*, IUserXmlReader** out) {
  if (!out) return TD_E_FAIL;
  *out = NewReader();
  return *out ? TD_S_OK : TD_E_OUTOFMEMORY;
}
void TDAPI_CALL DestroyReader(IUserDll*, IUserXmlReader* reader) { DeleteReader(reader); }
int32_t TDAPI_CALL CreateWriter(IUserDll*, IUserXmlWriter** out, uint32_t option) {
  if (!out) return TD_E_FAIL;
  *out = NewWriter(option);
  return *out ? TD_S_OK : TD_E_OUTOFMEMORY;
}
void TDAPI_CALL DestroyWriter(IUserDll*, IUserXmlWriter* writer) { DeleteWriter(writer); }

constexpr int32_t kFail = TD_E_FAIL;

// One line per slot, in slot order; the comment names the export it serves.
const IUserDllVtbl kTable = {
    Answer<0, I, I, I>,                            // 0: 265
    Answer<0, I, I, I>,                            // 1: 266
    Answer<0, I, I, I, I, I>,                      // 2: 267
    Answer<-1, I, I>,                              // 3: 268
    Answer<-1, I>,                                 // 4: 284
    Answer<-1, I, I>,                              // 5: 269
    Answer<-1, I>,                                 // 6: 270
    Answer<-1, I, I>,                              // 7: 271
    Answer<-1, I>,                                 // 8: 272
    Nothing<I>,                                    // 9: 285
    Nothing<I>,                                    // 10: 283
    Nothing<I>,                                    // 11: 273
    Nothing<I>,                                    // 12: 274
    Nothing<I>,                                    // 13: 275
    Nothing<I>,                                    // 14: 276
    Answer<0, I, I, I>,                            // 15: 277
    Answer<0, I, I, I>,                            // 16: 278
    Answer<0, I, double, double, double, double>,  // 17: 279
    Nothing<I, I>,                                 // 18: 280
    Nothing<I, I>,                                 // 19: 281
    Nothing<I, I>,                                 // 20: 282
    Answer<0, I, I>,                               // 21: 201
    EmptyText,                                     // 22: 202
    Answer<0, I>,                                  // 23: 203
    Answer<0, I>,                                  // 24: 204
    Answer<0, I, I, I>,                            // 25: 205
    Answer<0, I, I, I>,                            // 26: 206
    Answer<0, I, I, I, I>,                         // 27: 207
    Nothing<I, I, I>,                              // 28: 208
    Nothing<I, I, I>,                              // 29: 209
    Nothing<I, I, I>,                              // 30: 210
    Nothing<I, I, I>,                              // 31: 211
    Nothing<I>,                                    // 32: 231
    Nothing<I, I>,                                 // 33: 232
    Nothing<I>,                                    // 34: 212
    Answer<0>,                                     // 35: 213
    Nothing<I, I>,                                 // 36: 214
    Nothing<I, I>,                                 // 37: 215
    NoText,                                        // 38: 216, and 228 in local mode
    Nothing<>,                                     // 39: 340
    Answer<kFail>,                                 // 40: 360
    Answer<kFail>,                                 // 41: 361
    CreateReader,                                  // 42: CTdXmlTextReader
    DestroyReader,                                 // 43
    CreateWriter,                                  // 44: CTdXmlTextWriter
    DestroyWriter,                                 // 45
    Answer<kFail, I, I, I, I>,                     // 46: 263
    Answer<kFail, I, I, I>,                        // 47: 264
    Answer<kFail, I, I, I>,                        // 48: 363
    Answer<kFail, TDCHAR*, I, I*, TDCHAR*, I>,     // 49: 367 in local mode
};
static_assert(sizeof kTable == 50 * sizeof(void*), "IUserDll has slots 0 to 49");

IUserDll kInterface = {&kTable};

}  // namespace

}  // namespace tduser

extern "C" {

// The factory, exported at ordinal 1 (tduser.def); on Linux the symbol
// TdOrdinal1 is ordinal 1.
#ifdef _WIN32
int32_t TDAPI_CALL TdUserFactory(IUserDll** out) {
#else
__attribute__((visibility("default"))) int32_t TdOrdinal1(IUserDll** out) {
#endif
  if (out) *out = &tduser::kInterface;
  return 0;
}

}  // extern "C"
