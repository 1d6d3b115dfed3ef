/*
 * TDAPI's XML text reader and writer (C++ only).
 *
 * Both classes are thin wrappers: the user-extension library (TDUSER.DLL,
 * libtduser.so on Linux; see tdapi_extension.h) creates the reader or
 * writer object that does the work, and every member passes its arguments
 * unchanged to that object and returns its answer unchanged.
 *
 * - A wrapper constructed while an extension is loaded (after a successful
 *   InitLocal, InitRemote or initialisation from the settings file) asks the
 *   extension for its object. A wrapper constructed while none is loaded,
 *   or whose creation the extension refused, has no object: every member
 *   then calls nothing and answers as its comment says (TD_E_FAIL, 0 or
 *   nothing) for the wrapper's whole life, even once an extension is loaded.
 * - When the library unloads the extension (it uninitialises, or is itself
 *   unloaded) the objects the extension created die with it: a wrapper that
 *   outlives that answers like a wrapper without object, and its destruction
 *   calls nothing.
 * - Each object is destroyed by the extension once, when the last wrapper
 *   that uses it is destroyed or assigned another.
 * - Assignment shares: after `a = b` both wrappers use b's object, and a
 *   has let its own go first (as its destructor would). b is not changed.
 *   There is no copy constructor.
 * - A wrapper is exactly one pointer in size; create it where you like (on
 *   the stack, inside your own objects). Members are called on the caller's
 *   thread; serialising calls on one object is the caller's concern.
 *
 * Texts are zero-terminated UTF-16. Capacities count characters.
 *
 * Windows: TDAPI.dll exports the members under the names MSVC gives them
 * (ordinals 91 to 128, __thiscall), so compilers of the MSVC ABI (MSVC,
 * clang-cl, clang --target=*-windows-msvc) link them through TDAPI.lib.
 * Linux: the classes are ordinary C++ classes of libtdapi.so.
 */
#ifndef TDAPI_TDAPI_XML_H
#define TDAPI_TDAPI_XML_H

#ifndef __cplusplus
#  error "tdapi_xml.h declares C++ classes; C programs use tdapi.h"
#endif

#include "tdapi/tdapi.h"

#if defined(_WIN32)
/* The 32-bit `long` and `unsigned long` of the Windows ABI. */
typedef long TDLONG;
typedef unsigned long TDULONG;
#  if defined(_MSC_VER) && !defined(TDAPI_BUILDING)
#    define TDAPI_XML_CLASS __declspec(dllimport)
#  else
#    define TDAPI_XML_CLASS
#  endif
#else
typedef int32_t TDLONG;
typedef uint32_t TDULONG;
#  define TDAPI_XML_CLASS __attribute__((visibility("default")))
#endif

/* Reads XML text: load a file or a text, then step through its nodes. */
class TDAPI_XML_CLASS CTdXmlTextReader {
 public:
  /* Ordinal 91. Asks the extension for a reader object (its slot 42). */
  CTdXmlTextReader();
  /* Ordinal 93. Lets go of the object; the last wrapper using it has the
   * extension destroy it (its slot 43). */
  ~CTdXmlTextReader();
  /* Ordinal 95. Shares `other`'s object (see above); returns *this. */
  CTdXmlTextReader& operator=(const CTdXmlTextReader& other);
  CTdXmlTextReader(const CTdXmlTextReader&) = delete;

  /* Without object: TD_E_FAIL. */
  TDLONG loadFile(const TDCHAR* fileName, int flags);        /* 114, slot 0 */
  TDLONG loadXML(const TDCHAR* xml, int flags, int options); /* 115, slot 1 */
  /* Without object: nothing happens. */
  void rewind(); /* 127, slot 2 */
  /* Without object: 0. */
  int isEmptyElement();                                     /* 111, slot 3 */
  int isStartElement();                                     /* 113, slot 4 */
  int isStartElement(const TDCHAR* name, int flags);        /* 112, slot 5 */
  int hasAttributes();                                      /* 110, slot 6 */
  int moveToNextAttribute();                                /* 118, slot 7 */
  int moveToAttribute(const TDCHAR* name);                  /* 116, slot 8 */
  void moveToElement();                                     /* 117, slot 9; nothing */
  int read();                                               /* 122, slot 10 */
  void skip();                                              /* 128, slot 11; nothing */
  int readString(TDCHAR* buffer, unsigned capacity);        /* 126, slot 12 */
  int readElementString(TDCHAR* buffer, unsigned capacity); /* 123, slot 13 */
  int readOuterXml(TDCHAR* buffer, unsigned capacity);      /* 125, slot 14 */
  int readInnerXml(TDCHAR* buffer, unsigned capacity);      /* 124, slot 15 */
  /* Without object: the buffer is left as it is. */
  void get_Name(TDCHAR* buffer, unsigned capacity);  /* 105, slot 16 */
  void get_Value(TDCHAR* buffer, unsigned capacity); /* 107, slot 17 */

 private:
  void* inner_; /* the library's record of the extension's object, or null */
};

/* Writes XML text into memory or a file. */
class TDAPI_XML_CLASS CTdXmlTextWriter {
 public:
  /* Ordinal 92. Asks the extension for a writer object with `option` (its
   * slot 44). */
  explicit CTdXmlTextWriter(TDULONG option);
  /* Ordinal 94. Lets go of the object; the last wrapper using it has the
   * extension destroy it (its slot 45). */
  ~CTdXmlTextWriter();
  /* Ordinal 96. Shares `other`'s object (see above); returns *this. */
  CTdXmlTextWriter& operator=(const CTdXmlTextWriter& other);
  CTdXmlTextWriter(const CTdXmlTextWriter&) = delete;

  /* Without object the getters answer 0 and leave their outputs as they
   * are; the other members do nothing. */
  int get_Indented();                                   /* 104, slot 0 */
  void put_Indented(int indented);                      /* 120, slot 1 */
  int get_SaveToFile();                                 /* 106, slot 2 */
  void put_SaveToFile(int saveToFile);                  /* 121, slot 3 */
  void get_FileName(TDCHAR* buffer, unsigned capacity); /* 103, slot 4 */
  void put_FileName(const TDCHAR* fileName);            /* 119, slot 5 */
  /* The text written so far, held by the writer object, and its length. */
  void get_Xml(const TDCHAR** text, TDULONG* length);                 /* 108, slot 6 */
  void get_XmlUTF8(const unsigned char** bytes, TDULONG* length);     /* 109, slot 7 */
  void WriteStartDocument(int standalone);                            /* 101, slot 8 */
  void WriteStartElement(const TDCHAR* name);                         /* 102, slot 9 */
  void WriteAttributeString(const TDCHAR* name, const TDCHAR* value); /* 97, slot 10 */
  void WriteElementString(const TDCHAR* name, const TDCHAR* value);   /* 98, slot 11 */
  void WriteEndElement();                                             /* 100, slot 13 */
  void WriteEndDocument();                                            /* 99, slot 14 */

 private:
  void* inner_; /* the library's record of the extension's object, or null */
};

#endif /* TDAPI_TDAPI_XML_H */
