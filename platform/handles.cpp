// The one table behind every handle. Slots are never reused, so a handle to
// a destroyed object stays invalid for the life of the process.
#include "platform/handles.h"

#include <vector>

namespace {

struct Slot {
  ObjectKind kind;
  void* object;  // null once released
};

std::vector<Slot>& slots() {
  static std::vector<Slot> table;
  return table;
}

Slot* slot_of(const void* handle) {
  auto index = reinterpret_cast<uintptr_t>(handle);
  if (index == 0 || index > slots().size()) return nullptr;
  return &slots()[index - 1];
}

}  // namespace

uintptr_t allocate_handle(ObjectKind kind, void* object) {
  slots().push_back({kind, object});
  return slots().size();
}

void* object_of(const void* handle, ObjectKind kind) {
  Slot* slot = slot_of(handle);
  return slot && slot->kind == kind ? slot->object : nullptr;
}

void release_handle(const void* handle) {
  if (Slot* slot = slot_of(handle)) slot->object = nullptr;
}
