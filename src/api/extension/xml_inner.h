// The inner objects of the XML classes: the reader and writer objects the
// extension creates, held through a record of the library that also says
// which load of the extension made the object. An object is live only while
// that load lasts; once the extension has been unloaded it is never called
// or destroyed again, even if the same library is loaded anew.
#pragma once

#include <cstdint>

#include "api/core/controller.h"
#include "platform/types.h"
#include "tdapi/tdapi_xml.h"

namespace td::xml {

// The extension's slots that create and destroy the inner objects.
constexpr int kCreateReaderSlot = 42;
constexpr int kDestroyReaderSlot = 43;
constexpr int kCreateWriterSlot = 44;
constexpr int kDestroyWriterSlot = 45;

// A new reader / writer object of the loaded extension in a record of its
// own, or null: no extension interface, the creation slot answered a
// negative result or stored null, or no memory for the record (the object
// is then destroyed at once).
void* CreateReader();
void* CreateWriter(TDULONG option);
// Drops one holder of the record; the last destroys it and, while it is
// live, its object through the extension (slot 43 / 45). Null does nothing.
void DestroyReader(void* record);
void DestroyWriter(void* record);

// Adds a holder to `record` and returns it (null stays null): each Destroy
// drops one holder, and the object goes with the last.
void* Hold(void* record);

// Assignment of one wrapper's record to another: `to` lets its own record
// go with `Destroy` and holds `from`'s from then on. Both then use the same
// object; assigning a record to a wrapper that holds it changes nothing.
template <void (*Destroy)(void*)>
void ShareRecord(void*& to, void* from) {
  if (to == from) return;
  Destroy(to);
  to = Hold(from);
}

// The record's object while the load that created it lasts, else null.
void* LiveObject(void* record);

// Slot `Slot` of the record's live object with the object first, or
// `nullValue` when there is none. The extension's objects are laid out as a
// COM interface: the table of slots first.
template <class Ret, int Slot, class... Args>
Ret Forward(Ret nullValue, void* record, Args... args) {
  auto* object = static_cast<ComInterface*>(LiveObject(record));
  return object ? CallSlot<Slot, Ret>(object, args...) : nullValue;
}

// The same for a slot that answers nothing.
template <int Slot, class... Args>
void ForwardNone(void* record, Args... args) {
  if (auto* object = static_cast<ComInterface*>(LiveObject(record)))
    CallSlot<Slot, void>(object, args...);
}

}  // namespace td::xml
