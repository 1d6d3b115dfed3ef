// The sub-object table (ordinals 73 to 86): up to 19 objects of the
// controller, used by index 1 to 19. Locally the index picks a
// subObjects entry whose IControllerObject slot serves the call; remotely it
// picks the host's id of the object (remoteObjectIds), which the command
// carries instead of the index. The handle twins bypass the table.
#pragma once

#include <cstdint>

#include "api/catalogue/own.h"
#include "api/catalogue/text.h"
#include "api/core/dispatch.h"
#include "api/core/remote_branch.h"
#include "api/core/slot_types.h"
#include "api/subobjects/text_holder.h"

namespace td {

// The command that creates an object on the host (ordinal 73's).
constexpr int kCreateObjectCommand = 73;
// The command that releases one (ordinal 74's; 404 sends it too).
constexpr int kReleaseObjectCommand = 74;

// True for an index of the table, 1 to 19 (compared unsigned, so negative
// indexes are out of range too).
inline bool ValidObjectIndex(int32_t index) {
  return static_cast<uint32_t>(index) - 1u < static_cast<uint32_t>(kSubObjectCount - 1);
}

// The common steps of 74 to 86: uninitialised or an index out of range is
// E_FAIL; remotely `remote(id)` with the host's id for the index (0 when no
// object was created); locally `local(object)`, or E_FAIL without an object.
template <class Local, class Remote>
Result DispatchObject(int32_t index, Local&& local, Remote&& remote) {
  LibraryState& lib = Library();
  if (!lib.Initialised()) return kE_FAIL;
  if (!ValidObjectIndex(index)) return kE_FAIL;
  if (lib.Remote()) return remote(lib.remoteObjectIds[index]);
  IControllerObject* object = lib.subObjects[index];
  if (!object) return kE_FAIL;
  return local(object);
}

// (index, …): the object's slot receives the arguments after the index.
template <int Slot, int Code, class... A>
Result ObjectPlain(int32_t index, A... a) {
  return DispatchObject(
      index, [&](IControllerObject* o) { return ObjectSlotCall<Slot>(o, a...); },
      [&](int32_t id) { return RemoteCommand<Code>(id, a...); });
}

// (index, buf, cap, &cnt, …): cap is stored through &cnt and the slot
// receives (buf, &cnt, …).
template <int Slot, int Code, class... Rest>
Result ObjectCountPreset(int32_t index, void* buf, int32_t cap, int32_t* cnt, Rest... rest) {
  return DispatchObject(
      index,
      [&](IControllerObject* o) {
        *cnt = cap;
        return ObjectSlotCall<Slot>(o, buf, cnt, rest...);
      },
      [&](int32_t id) { return RemoteCommand<Code>(id, buf, cap, cnt, rest...); });
}

// (index, tbuf, cap, …): the slot fills a local buffer of B characters and
// receives (buffer, …); after success cap characters are copied, padded with
// zeros and terminated at cap - 1, after a failure tbuf holds the empty text.
template <int Slot, int Code, int B, class... Rest>
Result ObjectBoundedCopy(int32_t index, tdchar* tbuf, int32_t cap, Rest... rest) {
  return DispatchObject(
      index,
      [&](IControllerObject* o) {
        tdchar local[B] = {};
        const Result r = ObjectSlotCall<Slot>(o, &local[0], rest...);
        if (r < 0)
          SetEmptyText(tbuf, cap);
        else
          CopyPadded(tbuf, cap, local, B);
        return r;
      },
      [&](int32_t id) { return RemoteCommand<Code>(id, tbuf, cap, rest...); });
}

// (index, text): the slot receives the text as a holder hands it out, the
// empty text for null.
template <int Slot, int Code>
Result ObjectTextHolder(int32_t index, const tdchar* text) {
  return DispatchObject(
      index,
      [&](IControllerObject* o) {
        _UNCC holder(text);
        return ObjectSlotCall<Slot>(o, holder.text());
      },
      [&](int32_t id) { return RemoteCommand<Code>(id, text); });
}

// 73: creates an object. Answers with its index (0 when nothing was
// created), remotely with the host's answer, recorded when it is an index.
template <>
struct OwnRule<73> {
  template <int Slot, int Code>
  static Result Call() {
    LibraryState& lib = Library();
    if (!lib.Initialised()) return kE_FAIL;
    if (lib.Remote()) {
      const Result r = RemoteCommand<Code>();
      if (ValidObjectIndex(r)) {
        lib.remoteObjectIds[r] = r;
        lib.remoteObjectInUse[r] = 1;
      }
      return r;
    }
    if (!lib.controller) return kE_FAIL;
    for (int32_t i = 1; i < kSubObjectCount; ++i) {
      if (lib.subObjects[i]) continue;
      IControllerObject** entry = &lib.subObjects[i];
      return SlotCall<Slot>(lib.controller, entry) < 0 ? 0 : i;
    }
    return 0;  // the table is full; the component is not asked
  }
};

// 74: releases the object of an index; remotely the mirror entry is cleared
// whatever the host answers.
template <>
struct OwnRule<74> {
  template <int Slot, int Code>
  static Result Call(int32_t index) {
    LibraryState& lib = Library();
    return DispatchObject(
        index,
        [&](IControllerObject* o) {
          lib.subObjects[index] = nullptr;
          ReleaseSlot(o);
          return kS_OK;
        },
        [&](int32_t id) {
          const Result r = RemoteCommand<Code>(id);
          lib.remoteObjectIds[index] = 0;
          lib.remoteObjectInUse[index] = 0;
          return r;
        });
  }
};

// 75: remotely an index not in use first gets an object from the host
// (whatever command 73 answers is recorded as its id).
template <>
struct OwnRule<75> {
  template <int Slot, int Code>
  static Result Call(int32_t index, int32_t value, const tdchar* text) {
    LibraryState& lib = Library();
    return DispatchObject(
        index, [&](IControllerObject* o) { return ObjectSlotCall<Slot>(o, value, text); },
        [&](int32_t /*id*/) {
          if (!lib.remoteObjectInUse[index]) {
            lib.remoteObjectIds[index] = RemoteCommand<kCreateObjectCommand>();
            lib.remoteObjectInUse[index] = 1;
          }
          return RemoteCommand<Code>(lib.remoteObjectIds[index], value, text);
        });
  }
};

}  // namespace td
