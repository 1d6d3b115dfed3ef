// Feeds arbitrary UTF-16 texts (the input's bytes one a character after an
// odd first byte, which finds markup sooner, else in pairs) to the reference
// extension's reader through its interface, as the library's loadXML does,
// and walks whatever loaded with every reading member: each output stays
// cut inside its capacity and terminated, a failed load leaves nothing to
// read, and nothing is touched outside the buffers (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tdapi/tdapi_extension.h"

extern "C" int32_t TdOrdinal1(IUserDll** out);

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Small on purpose: most texts are cut.
constexpr uint32_t kCapacity = 7;
constexpr TDCHAR kCanary = 0x7E7E;

// A buffer one larger than the capacity, its last character a canary.
struct Buffer {
  TDCHAR chars[kCapacity + 1];
  Buffer() {
    for (TDCHAR& c : chars) c = kCanary;
  }
  // Terminated inside the capacity, the canary intact.
  void Verify() const {
    bool terminated = false;
    for (uint32_t i = 0; i < kCapacity; ++i) terminated = terminated || chars[i] == 0;
    Check(terminated && chars[kCapacity] == kCanary);
  }
};

IUserDll* Extension() {
  static IUserDll* dll = [] {
    IUserDll* d = nullptr;
    TdOrdinal1(&d);
    return d;
  }();
  return dll;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IUserDll* dll = Extension();
  IUserXmlReader* reader = nullptr;
  Check(dll->lpVtbl->CreateXmlReader(dll, &reader) >= 0 && reader);
  const IUserXmlReaderVtbl* r = reader->lpVtbl;

  std::vector<TDCHAR> text;
  if (size > 0 && (data[0] & 1)) {
    for (size_t i = 1; i < size; ++i) text.push_back(data[i]);
  } else {
    for (size_t i = 0; i + 1 < size; i += 2)
      text.push_back(static_cast<TDCHAR>(data[i] | (data[i + 1] << 8)));
  }
  for (TDCHAR& c : text) c = c ? c : 0x20;  // the text ends only at its end
  text.push_back(0);
  const int32_t loaded = r->loadXML(reader, text.data(), 0, 0);
  if (loaded < 0) {
    Check(r->read(reader) == 0);
  } else {
    // Every read moves on or ends: the walk is bounded by the nodes.
    for (unsigned step = 0; r->read(reader) && step < 100000; ++step) {
      Buffer name, value, out;
      r->get_Name(reader, name.chars, kCapacity);
      r->get_Value(reader, value.chars, kCapacity);
      name.Verify();
      value.Verify();
      r->isStartElement(reader);
      r->isEmptyElement(reader);
      r->hasAttributes(reader);
      int32_t length = 0;
      switch (step % 7) {
        case 0:
          while (r->moveToNextAttribute(reader)) {
            Buffer a;
            r->get_Value(reader, a.chars, kCapacity);
            a.Verify();
          }
          r->moveToElement(reader);
          continue;
        case 1:
          length = r->readString(reader, out.chars, kCapacity);
          break;
        case 2:
          length = r->readElementString(reader, out.chars, kCapacity);
          if (length < 0) continue;
          break;
        case 3:
          length = r->readInnerXml(reader, out.chars, kCapacity);
          break;
        case 4:
          length = r->readOuterXml(reader, out.chars, kCapacity);
          break;
        case 5:
          r->skip(reader);
          continue;
        default:
          r->isStartElementNamed(reader, text.data(), 1);
          continue;
      }
      Check(length >= 0);
      out.Verify();
    }
    r->rewind(reader);
  }
  dll->lpVtbl->DestroyXmlReader(dll, reader);
  return 0;
}
