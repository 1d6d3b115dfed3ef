#include "api/extension/xml_inner.h"

#include <atomic>
#include <new>

#include "api/core/library.h"
#include "api/core/userdll.h"

namespace td::xml {

namespace {

struct Record {
  void* object;                      // made by the extension
  uint32_t generation;               // the extension's load at that time
  std::atomic<uint32_t> holders{1};  // the wrappers that use it (assignment shares)
};

uint32_t CurrentGeneration() {
  return Library().extensionGeneration.load(std::memory_order_acquire);
}

// The object made by a creation slot that answered `result`, in a record.
template <int DestroySlot>
void* Keep(IUserDll* ext, int32_t result, void* object) {
  // Zero and positive results both count as success, but only with an object.
  if (result < 0 || !object) return nullptr;
  Record* record = new (std::nothrow) Record{object, CurrentGeneration()};
  // Without a record nothing could reach the object later, so it is destroyed here.
  if (!record) CallUserSlot<DestroySlot, void>(ext, object);
  return record;
}

template <int DestroySlot>
void Destroy(void* record) {
  if (!record) return;
  // The last holder destroys; the others only let go.
  if (static_cast<Record*>(record)->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (void* object = LiveObject(record))
    CallUserSlot<DestroySlot, void>(Library().extension, object);
  delete static_cast<Record*>(record);
}

}  // namespace

void* CreateReader() {
  IUserDll* ext = Library().extension;
  if (!ext) return nullptr;
  // Starts null so that Keep notices a slot that stored nothing.
  void* object = nullptr;
  const int32_t result = CallUserSlot<kCreateReaderSlot, int32_t>(ext, &object);
  return Keep<kDestroyReaderSlot>(ext, result, object);
}

void* CreateWriter(TDULONG option) {
  IUserDll* ext = Library().extension;
  if (!ext) return nullptr;
  void* object = nullptr;
  const int32_t result = CallUserSlot<kCreateWriterSlot, int32_t>(ext, &object, option);
  return Keep<kDestroyWriterSlot>(ext, result, object);
}

void DestroyReader(void* record) { Destroy<kDestroyReaderSlot>(record); }
void DestroyWriter(void* record) { Destroy<kDestroyWriterSlot>(record); }

void* Hold(void* record) {
  if (record) static_cast<Record*>(record)->holders.fetch_add(1, std::memory_order_relaxed);
  return record;
}

void* LiveObject(void* record) {
  auto* r = static_cast<Record*>(record);
  // The interface pointer alone cannot reveal a reload: a record stamped 1 yields null once the
  // generation reads 2, though an extension is held again.
  if (!r || !Library().extension || r->generation != CurrentGeneration()) return nullptr;
  return r->object;
}

}  // namespace td::xml
