// Win32 handles: indices into one table of the stand-in's objects with a
// generation count, so that a handle survives a LONG and a stale one is recognised.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

enum class ObjectKind { window, brush, region, icon, cursor, device_context, module, file, menu };

// 0 when every slot is taken.
uintptr_t allocate_handle(ObjectKind kind, void* object);
// The object behind `handle`, or null when the handle is stale or of another kind.
void* object_of(const void* handle, ObjectKind kind);
void release_handle(const void* handle);
// How many slots the table holds, live or free: what the handles cost in memory.
size_t handle_slot_count();

template <typename Handle>
Handle handle_cast(uintptr_t value) {
  return reinterpret_cast<Handle>(value);
}

// A handle for `object`, or null, with the object deleted, when every slot is taken.
template <typename Handle, typename Object>
Handle new_handle(ObjectKind kind, Object* object) {
  uintptr_t value = allocate_handle(kind, object);
  if (value == 0) delete object;
  return handle_cast<Handle>(value);
}

template <typename Object>
Object* lookup(const void* handle, ObjectKind kind) {
  return static_cast<Object*>(object_of(handle, kind));
}
