// The one table behind every handle. A released slot is reused, and its
// generation, which is part of the handle, moves on, so that a handle to a
// destroyed object stays invalid; as in Win32, it could answer again only
// after the generation has gone all the way round (32767 reuses of its slot).
#include "handles.h"

#include <vector>

namespace {

// A handle is generation << 16 | (index + 1): below 2^31, so it survives a
// LONG and its sign extension, and at least 0x10001, so that no small
// integer that Win32 passes where a handle goes (WM_NCPAINT's 1, a colour
// index + 1 as a class brush) is ever a handle.
constexpr uintptr_t kIndexBits = 16;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;
constexpr size_t kMaxSlots = kIndexMask;  // index + 1 must fit the low bits
constexpr uint32_t kMaxGeneration = 0x7FFF;

struct Slot {
  ObjectKind kind;
  uint32_t generation;  // 1..kMaxGeneration
  void* object;         // null once released
};

struct Table {
  std::vector<Slot> slots;
  std::vector<uint32_t> free_indices;
};

// Never destroyed: a script's os.exit runs the static destructors, and the
// objects that the handles own must stay reachable until the process is gone.
Table& table() {
  static auto& table = *new Table;
  return table;
}

uintptr_t handle_of(uint32_t index, const Slot& slot) { return uintptr_t{slot.generation} << kIndexBits | (index + 1); }

Slot* slot_of(const void* handle) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  uintptr_t index_plus_one = value & kIndexMask;
  std::vector<Slot>& slots = table().slots;
  if (index_plus_one == 0 || index_plus_one > slots.size()) return nullptr;
  Slot& slot = slots[index_plus_one - 1];
  if (slot.object == nullptr || handle_of(uint32_t(index_plus_one - 1), slot) != value) return nullptr;
  return &slot;
}

uint32_t next_generation(uint32_t generation) { return generation == kMaxGeneration ? 1 : generation + 1; }

}  // namespace

uintptr_t allocate_handle(ObjectKind kind, void* object) {
  Table& t = table();
  uint32_t index;
  if (!t.free_indices.empty()) {
    index = t.free_indices.back();
    t.free_indices.pop_back();
    t.slots[index] = {kind, next_generation(t.slots[index].generation), object};
  } else if (t.slots.size() < kMaxSlots) {
    index = uint32_t(t.slots.size());
    t.slots.push_back({kind, 1, object});
  } else {
    return 0;
  }
  return handle_of(index, t.slots[index]);
}

void* object_of(const void* handle, ObjectKind kind) {
  Slot* slot = slot_of(handle);
  return slot && slot->kind == kind ? slot->object : nullptr;
}

void release_handle(const void* handle) {
  Slot* slot = slot_of(handle);
  if (slot == nullptr) return;
  slot->object = nullptr;
  table().free_indices.push_back(uint32_t(slot - table().slots.data()));
}

size_t handle_slot_count() { return table().slots.size(); }
