// Win32 handles: small indices into one table of the stand-in's objects, so
// that a handle survives a LONG and a stale one is recognised.
#pragma once

#include <windows.h>

#include <cstdint>

enum class ObjectKind { window, brush, region, icon, cursor, device_context, module };

uintptr_t allocate_handle(ObjectKind kind, void* object);
// The object behind `handle`, or null when the handle is stale or of another kind.
void* object_of(const void* handle, ObjectKind kind);
void release_handle(const void* handle);

template <typename Handle>
Handle handle_cast(uintptr_t value) {
  return reinterpret_cast<Handle>(value);
}

template <typename Object>
Object* lookup(const void* handle, ObjectKind kind) {
  return static_cast<Object*>(object_of(handle, kind));
}
