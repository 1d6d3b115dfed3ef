// The XML classes of a loaded TDAPI for programs whose compiler does not
// link the members by name: a mingw program calling the MSVC-named members
// of TDAPI.dll, or any program that loads the library at run time. Each
// member is found under the name the library exports it by (the MSVC name on
// Windows, the Itanium name on Linux) and called as that platform's
// compilers call a member: __thiscall on 32-bit Windows.
#pragma once

#include <type_traits>

#include "tdapi/tdapi_xml.h"

#ifdef _WIN32
#  define TD_XML_THISCALL __attribute__((thiscall))
#else
#  define TD_XML_THISCALL
#endif

namespace td::xml {

constexpr int kFirstMemberOrdinal = 91;
constexpr int kLastMemberOrdinal = 128;

// Ordinal `O`'s signature and exported name.
template <int O>
struct MemberInfo;

#define TD_XML_MEMBER(ordinal, Class, kind, slot, Result, params, null, msvc, itanium) \
  template <>                                                                          \
  struct MemberInfo<ordinal> {                                                         \
    using Signature = Result params;                                                   \
    static constexpr const char* kMsvcName = msvc;                                     \
    static constexpr const char* kItaniumName = itanium;                               \
  };
#include "xml_member_rows.inc"
#undef TD_XML_MEMBER

// A reference is passed as a pointer.
template <class T>
using AbiType =
    std::conditional_t<std::is_reference_v<T>, std::add_pointer_t<std::remove_reference_t<T>>, T>;

template <class Signature>
struct MemberCall;
template <class R, class... A>
struct MemberCall<R(A...)> {
  using Fn = AbiType<R>(TD_XML_THISCALL*)(void* self, AbiType<A>...);
};

// The members of one loaded library, found through `find(name)`.
class Members {
 public:
  template <class Find>
  explicit Members(Find find) {
    Bind(find, std::make_integer_sequence<int, kLastMemberOrdinal - kFirstMemberOrdinal + 1>{});
  }
  // Every member was found.
  bool complete() const {
    for (void* f : fn_)
      if (!f) return false;
    return true;
  }
  // Member `O` on the wrapper storage `self` (one pointer).
  template <int O, class... A>
  auto Call(void* self, A... args) const {
    using Fn = typename MemberCall<typename MemberInfo<O>::Signature>::Fn;
    return reinterpret_cast<Fn>(fn_[O - kFirstMemberOrdinal])(self, args...);
  }

  template <int O>
  static const char* ExportedName() {
#ifdef _WIN32
    return MemberInfo<O>::kMsvcName;
#else
    return MemberInfo<O>::kItaniumName;
#endif
  }

 private:
  template <class Find, int... I>
  void Bind(Find& find, std::integer_sequence<int, I...>) {
    ((fn_[I] = find(ExportedName<kFirstMemberOrdinal + I>())), ...);
  }

  void* fn_[kLastMemberOrdinal - kFirstMemberOrdinal + 1] = {};
};

// A CTdXmlTextReader of a loaded library: the same members, the same answers.
class Reader {
 public:
  explicit Reader(const Members& m) : m_(m) { m_.Call<91>(&inner_); }
  ~Reader() { m_.Call<93>(&inner_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader& other) {
    m_.Call<95>(&inner_, reinterpret_cast<const CTdXmlTextReader*>(&other.inner_));
    return *this;
  }
  TDLONG loadFile(const TDCHAR* name, int flags) { return m_.Call<114>(&inner_, name, flags); }
  TDLONG loadXML(const TDCHAR* xml, int flags, int options) {
    return m_.Call<115>(&inner_, xml, flags, options);
  }
  void rewind() { m_.Call<127>(&inner_); }
  int isEmptyElement() { return m_.Call<111>(&inner_); }
  int isStartElement() { return m_.Call<113>(&inner_); }
  int isStartElement(const TDCHAR* name, int flags) { return m_.Call<112>(&inner_, name, flags); }
  int hasAttributes() { return m_.Call<110>(&inner_); }
  int moveToNextAttribute() { return m_.Call<118>(&inner_); }
  int moveToAttribute(const TDCHAR* name) { return m_.Call<116>(&inner_, name); }
  void moveToElement() { m_.Call<117>(&inner_); }
  int read() { return m_.Call<122>(&inner_); }
  void skip() { m_.Call<128>(&inner_); }
  int readString(TDCHAR* b, unsigned n) { return m_.Call<126>(&inner_, b, n); }
  int readElementString(TDCHAR* b, unsigned n) { return m_.Call<123>(&inner_, b, n); }
  int readOuterXml(TDCHAR* b, unsigned n) { return m_.Call<125>(&inner_, b, n); }
  int readInnerXml(TDCHAR* b, unsigned n) { return m_.Call<124>(&inner_, b, n); }
  void get_Name(TDCHAR* b, unsigned n) { m_.Call<105>(&inner_, b, n); }
  void get_Value(TDCHAR* b, unsigned n) { m_.Call<107>(&inner_, b, n); }
  void* inner() const { return inner_; }

 private:
  const Members& m_;
  void* inner_ = nullptr;  // the wrapper's storage, as an application gives it
};

// A CTdXmlTextWriter of a loaded library.
class Writer {
 public:
  Writer(const Members& m, TDULONG option) : m_(m) { m_.Call<92>(&inner_, option); }
  ~Writer() { m_.Call<94>(&inner_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer& other) {
    m_.Call<96>(&inner_, reinterpret_cast<const CTdXmlTextWriter*>(&other.inner_));
    return *this;
  }
  int get_Indented() { return m_.Call<104>(&inner_); }
  void put_Indented(int on) { m_.Call<120>(&inner_, on); }
  int get_SaveToFile() { return m_.Call<106>(&inner_); }
  void put_SaveToFile(int on) { m_.Call<121>(&inner_, on); }
  void get_FileName(TDCHAR* b, unsigned n) { m_.Call<103>(&inner_, b, n); }
  void put_FileName(const TDCHAR* name) { m_.Call<119>(&inner_, name); }
  void get_Xml(const TDCHAR** text, TDULONG* length) { m_.Call<108>(&inner_, text, length); }
  void get_XmlUTF8(const unsigned char** bytes, TDULONG* length) {
    m_.Call<109>(&inner_, bytes, length);
  }
  void WriteStartDocument(int standalone) { m_.Call<101>(&inner_, standalone); }
  void WriteStartElement(const TDCHAR* name) { m_.Call<102>(&inner_, name); }
  void WriteAttributeString(const TDCHAR* name, const TDCHAR* value) {
    m_.Call<97>(&inner_, name, value);
  }
  void WriteElementString(const TDCHAR* name, const TDCHAR* value) {
    m_.Call<98>(&inner_, name, value);
  }
  void WriteEndElement() { m_.Call<100>(&inner_); }
  void WriteEndDocument() { m_.Call<99>(&inner_); }

 private:
  const Members& m_;
  void* inner_ = nullptr;
};

}  // namespace td::xml
