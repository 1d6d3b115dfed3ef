/*
 * For authors of a user-extension library: the interfaces TDAPI calls.
 *
 * TDAPI loads the extension when it is initialised (InitLocal, InitRemote,
 * or from the settings file), and needs one to initialise: on Windows
 * "TDUSER.DLL" through the system's library search, else
 * "<System>\Bin\TDUSER.DLL" under the directory registered as "System",
 * else from the folder of TDAPI.dll itself; on Linux libtduser.so in the
 * same three places (docs/platform-posix.md; libtdapi.so's run path is its
 * own folder). It calls the library's factory, its export at ordinal 1 (on
 * Linux the C symbol TdOrdinal1), once per load:
 *
 *   int32_t TDAPI_CALL factory(IUserDll** out);   store the interface at *out
 *
 * The factory's result is not used; storing null gives a loaded extension
 * without interface (every forwarding export then answers as without
 * extension). The library unloads the extension when it uninitialises and
 * when it is itself unloaded; every object the extension handed out is
 * dead for the library from then on (never called or destroyed again).
 *
 * The reference extension (extension/ of the sources, installed beside the
 * library) implements the XML objects and answers every other slot as the
 * library does without extension (docs/extension.md).
 *
 * Every interface here is an object whose first member points to a table of
 * functions; the library calls slot N of the table with the object first,
 * then exactly the arguments of the export or member that it serves, in the
 * same order, and returns the slot's answer unchanged. The calling
 * convention is TDAPI_CALL (__stdcall on Windows, the platform's C
 * convention on Linux). There is no IUnknown part: the library never adds
 * or drops a reference and never releases IUserDll. Slots are called on the
 * application's threads, any of them, without a lock: serialising them is
 * the extension's concern. What the forwarded arguments and results mean is
 * the extension's own business.
 *
 * A C extension fills a table and hands out an object pointing to it:
 *
 *   static const IUserDllVtbl table = { my265, my266, ... };
 *   static IUserDll dll = { &table };
 *   int32_t TDAPI_CALL MyFactory(IUserDll** out) { *out = &dll; return 0; }
 *
 * (exported at ordinal 1 with a .def line "MyFactory@4 @1 NONAME" on
 * Windows; as TdOrdinal1 on Linux). A C++ extension may instead derive from
 * a class whose virtual functions are declared TDAPI_CALL in this order,
 * with no virtual destructor among them.
 */
#ifndef TDAPI_TDAPI_EXTENSION_H
#define TDAPI_TDAPI_EXTENSION_H

#include "tdapi/tdapi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IUserDll IUserDll;
typedef struct IUserXmlReader IUserXmlReader;
typedef struct IUserXmlWriter IUserXmlWriter;

/* The extension's interface: slots 0 to 49. "Ordinal N" names the export
 * that forwards to the slot (tdapi_exports.h), with its answer while no
 * extension is loaded. Arguments a1... are those of the export. */
typedef struct IUserDllVtbl {
  /* 0: ordinal 265; without extension 0 */
  int32_t(TDAPI_CALL* Api265)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 1: ordinal 266; without extension 0 */
  int32_t(TDAPI_CALL* Api266)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 2: ordinal 267; without extension 0 */
  int32_t(TDAPI_CALL* Api267)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                              int32_t a5);
  /* 3: ordinal 268; without extension -1 */
  int32_t(TDAPI_CALL* Api268)(IUserDll* self, int32_t a1, int32_t a2);
  /* 4: ordinal 284; without extension -1 */
  int32_t(TDAPI_CALL* Api284)(IUserDll* self, int32_t a1);
  /* 5: ordinal 269; without extension -1 */
  int32_t(TDAPI_CALL* Api269)(IUserDll* self, int32_t a1, int32_t a2);
  /* 6: ordinal 270; without extension -1 */
  int32_t(TDAPI_CALL* Api270)(IUserDll* self, int32_t a1);
  /* 7: ordinal 271; without extension -1 */
  int32_t(TDAPI_CALL* Api271)(IUserDll* self, int32_t a1, int32_t a2);
  /* 8: ordinal 272; without extension -1 */
  int32_t(TDAPI_CALL* Api272)(IUserDll* self, int32_t a1);
  /* 9: ordinal 285; without extension nothing */
  void(TDAPI_CALL* Api285)(IUserDll* self, int32_t a1);
  /* 10: ordinal 283; without extension nothing */
  void(TDAPI_CALL* Api283)(IUserDll* self, int32_t a1);
  /* 11: ordinal 273; without extension nothing */
  void(TDAPI_CALL* Api273)(IUserDll* self, int32_t a1);
  /* 12: ordinal 274; without extension nothing */
  void(TDAPI_CALL* Api274)(IUserDll* self, int32_t a1);
  /* 13: ordinal 275; without extension nothing */
  void(TDAPI_CALL* Api275)(IUserDll* self, int32_t a1);
  /* 14: ordinal 276; without extension nothing */
  void(TDAPI_CALL* Api276)(IUserDll* self, int32_t a1);
  /* 15: ordinal 277; without extension 0 */
  int32_t(TDAPI_CALL* Api277)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 16: ordinal 278; without extension 0 */
  int32_t(TDAPI_CALL* Api278)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 17: ordinal 279; without extension 0 */
  int32_t(TDAPI_CALL* Api279)(IUserDll* self, int32_t a1, double a2, double a3, double a4,
                              double a5);
  /* 18: ordinal 280; without extension nothing */
  void(TDAPI_CALL* Api280)(IUserDll* self, int32_t a1, int32_t a2);
  /* 19: ordinal 281; without extension nothing */
  void(TDAPI_CALL* Api281)(IUserDll* self, int32_t a1, int32_t a2);
  /* 20: ordinal 282; without extension nothing */
  void(TDAPI_CALL* Api282)(IUserDll* self, int32_t a1, int32_t a2);
  /* 21: ordinal 201; without extension 0 */
  int32_t(TDAPI_CALL* Api201)(IUserDll* self, int32_t a1, int32_t a2);
  /* 22: ordinal 202; without extension an empty text in a3, result 1 */
  int32_t(TDAPI_CALL* Api202)(IUserDll* self, int32_t a1, int32_t a2, TDCHAR* a3);
  /* 23: ordinal 203; without extension 0 */
  int32_t(TDAPI_CALL* Api203)(IUserDll* self, int32_t a1);
  /* 24: ordinal 204; without extension 0 */
  int32_t(TDAPI_CALL* Api204)(IUserDll* self, int32_t a1);
  /* 25: ordinal 205; without extension 0 */
  int32_t(TDAPI_CALL* Api205)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 26: ordinal 206; without extension 0 */
  int32_t(TDAPI_CALL* Api206)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 27: ordinal 207; without extension 0 */
  int32_t(TDAPI_CALL* Api207)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
  /* 28: ordinal 208; without extension nothing */
  void(TDAPI_CALL* Api208)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 29: ordinal 209; without extension nothing */
  void(TDAPI_CALL* Api209)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 30: ordinal 210; without extension nothing */
  void(TDAPI_CALL* Api210)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 31: ordinal 211; without extension nothing */
  void(TDAPI_CALL* Api211)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 32: ordinal 231; without extension nothing */
  void(TDAPI_CALL* Api231)(IUserDll* self, int32_t a1);
  /* 33: ordinal 232; without extension nothing */
  void(TDAPI_CALL* Api232)(IUserDll* self, int32_t a1, int32_t a2);
  /* 34: ordinal 212; without extension nothing */
  void(TDAPI_CALL* Api212)(IUserDll* self, int32_t a1);
  /* 35: ordinal 213; without extension 0 */
  int32_t(TDAPI_CALL* Api213)(IUserDll* self);
  /* 36: ordinal 214; without extension nothing */
  void(TDAPI_CALL* Api214)(IUserDll* self, int32_t a1, int32_t a2);
  /* 37: ordinal 215; without extension nothing */
  void(TDAPI_CALL* Api215)(IUserDll* self, int32_t a1, int32_t a2);
  /* 38: ordinal 216; without extension a null text;
   * also ordinal 228 in local mode, which copies the text (null: TD_E_FAIL) */
  const TDCHAR*(TDAPI_CALL* Api216)(IUserDll* self, const TDCHAR* a1);
  /* 39: ordinal 340; without extension nothing */
  void(TDAPI_CALL* Api340)(IUserDll* self);
  /* 40: ordinal 360; without extension TD_E_FAIL */
  int32_t(TDAPI_CALL* Api360)(IUserDll* self);
  /* 41: ordinal 361; without extension TD_E_FAIL */
  int32_t(TDAPI_CALL* Api361)(IUserDll* self);
  /* 42: creates a reader object for a new CTdXmlTextReader: store it at *out
   * and return 0 or more; a negative result refuses (the wrapper then has
   * no object, whatever *out holds). */
  int32_t(TDAPI_CALL* CreateXmlReader)(IUserDll* self, IUserXmlReader** out);
  /* 43: destroys a reader object that slot 42 created; called once per object. */
  void(TDAPI_CALL* DestroyXmlReader)(IUserDll* self, IUserXmlReader* reader);
  /* 44: creates a writer object for a new CTdXmlTextWriter(option), as slot 42. */
  int32_t(TDAPI_CALL* CreateXmlWriter)(IUserDll* self, IUserXmlWriter** out, uint32_t option);
  /* 45: destroys a writer object that slot 44 created; called once per object. */
  void(TDAPI_CALL* DestroyXmlWriter)(IUserDll* self, IUserXmlWriter* writer);
  /* 46: ordinal 263; without extension TD_E_FAIL */
  int32_t(TDAPI_CALL* Api263)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
  /* 47: ordinal 264; without extension TD_E_FAIL */
  int32_t(TDAPI_CALL* Api264)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 48: ordinal 363; without extension TD_E_FAIL */
  int32_t(TDAPI_CALL* Api363)(IUserDll* self, int32_t a1, int32_t a2, int32_t a3);
  /* 49: ordinal 367 in local mode: its five arguments unchanged (text buffer,
   * capacity, address of a value, text buffer, capacity); the result is 367's. */
  int32_t(TDAPI_CALL* Api367)(IUserDll* self, TDCHAR* buffer1, int32_t capacity1, int32_t* value,
                              TDCHAR* buffer2, int32_t capacity2);
} IUserDllVtbl;

struct IUserDll {
  const IUserDllVtbl* lpVtbl;
};

/* A reader object behind one CTdXmlTextReader (tdapi_xml.h): slot N serves
 * the member of the same name with its arguments. */
typedef struct IUserXmlReaderVtbl {
  int32_t(TDAPI_CALL* loadFile)(IUserXmlReader* self, const TDCHAR* fileName,
                                int32_t flags); /* 0 */
  int32_t(TDAPI_CALL* loadXML)(IUserXmlReader* self, const TDCHAR* xml, int32_t flags,
                               int32_t options);             /* 1 */
  void(TDAPI_CALL* rewind)(IUserXmlReader* self);            /* 2 */
  int32_t(TDAPI_CALL* isEmptyElement)(IUserXmlReader* self); /* 3 */
  int32_t(TDAPI_CALL* isStartElement)(IUserXmlReader* self); /* 4 */
  int32_t(TDAPI_CALL* isStartElementNamed)(IUserXmlReader* self, const TDCHAR* name,
                                           int32_t flags);  /* 5: isStartElement(name, flags) */
  int32_t(TDAPI_CALL* hasAttributes)(IUserXmlReader* self); /* 6 */
  int32_t(TDAPI_CALL* moveToNextAttribute)(IUserXmlReader* self);                           /* 7 */
  int32_t(TDAPI_CALL* moveToAttribute)(IUserXmlReader* self, const TDCHAR* name);           /* 8 */
  void(TDAPI_CALL* moveToElement)(IUserXmlReader* self);                                    /* 9 */
  int32_t(TDAPI_CALL* read)(IUserXmlReader* self);                                          /* 10 */
  void(TDAPI_CALL* skip)(IUserXmlReader* self);                                             /* 11 */
  int32_t(TDAPI_CALL* readString)(IUserXmlReader* self, TDCHAR* buffer, uint32_t capacity); /* 12 */
  int32_t(TDAPI_CALL* readElementString)(IUserXmlReader* self, TDCHAR* buffer,
                                         uint32_t capacity); /* 13 */
  int32_t(TDAPI_CALL* readOuterXml)(IUserXmlReader* self, TDCHAR* buffer,
                                    uint32_t capacity); /* 14 */
  int32_t(TDAPI_CALL* readInnerXml)(IUserXmlReader* self, TDCHAR* buffer,
                                    uint32_t capacity);                                 /* 15 */
  void(TDAPI_CALL* get_Name)(IUserXmlReader* self, TDCHAR* buffer, uint32_t capacity);  /* 16 */
  void(TDAPI_CALL* get_Value)(IUserXmlReader* self, TDCHAR* buffer, uint32_t capacity); /* 17 */
} IUserXmlReaderVtbl;

struct IUserXmlReader {
  const IUserXmlReaderVtbl* lpVtbl;
};

/* A writer object behind one CTdXmlTextWriter: as the reader. Slot 12 is
 * never called. */
typedef struct IUserXmlWriterVtbl {
  int32_t(TDAPI_CALL* get_Indented)(IUserXmlWriter* self);                                 /* 0 */
  void(TDAPI_CALL* put_Indented)(IUserXmlWriter* self, int32_t indented);                  /* 1 */
  int32_t(TDAPI_CALL* get_SaveToFile)(IUserXmlWriter* self);                               /* 2 */
  void(TDAPI_CALL* put_SaveToFile)(IUserXmlWriter* self, int32_t saveToFile);              /* 3 */
  void(TDAPI_CALL* get_FileName)(IUserXmlWriter* self, TDCHAR* buffer, uint32_t capacity); /* 4 */
  void(TDAPI_CALL* put_FileName)(IUserXmlWriter* self, const TDCHAR* fileName);            /* 5 */
  void(TDAPI_CALL* get_Xml)(IUserXmlWriter* self, const TDCHAR** text, uint32_t* length);  /* 6 */
  void(TDAPI_CALL* get_XmlUTF8)(IUserXmlWriter* self, const unsigned char** bytes,
                                uint32_t* length);                                /* 7 */
  void(TDAPI_CALL* WriteStartDocument)(IUserXmlWriter* self, int32_t standalone); /* 8 */
  void(TDAPI_CALL* WriteStartElement)(IUserXmlWriter* self, const TDCHAR* name);  /* 9 */
  void(TDAPI_CALL* WriteAttributeString)(IUserXmlWriter* self, const TDCHAR* name,
                                         const TDCHAR* value); /* 10 */
  void(TDAPI_CALL* WriteElementString)(IUserXmlWriter* self, const TDCHAR* name,
                                       const TDCHAR* value); /* 11 */
  void* unused12;                                            /* 12 */
  void(TDAPI_CALL* WriteEndElement)(IUserXmlWriter* self);   /* 13 */
  void(TDAPI_CALL* WriteEndDocument)(IUserXmlWriter* self);  /* 14 */
} IUserXmlWriterVtbl;

struct IUserXmlWriter {
  const IUserXmlWriterVtbl* lpVtbl;
};

#ifdef __cplusplus
}
#endif

#endif /* TDAPI_TDAPI_EXTENSION_H */
