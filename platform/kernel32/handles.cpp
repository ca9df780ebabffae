// The one table behind every handle. Slots are never reused, so a handle to
// a destroyed object stays invalid for the life of the process.
#include "handles.h"

#include <vector>

namespace {

struct Slot {
  ObjectKind kind;
  void* object;  // null once released
};

// Never destroyed: a script's os.exit runs the static destructors, and the
// objects that the handles own must stay reachable until the process is gone.
std::vector<Slot>& slots() {
  static auto& table = *new std::vector<Slot>;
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
