// dlopen of libdbus-1.so.3, once, with every function it must have.
#include "dbus_library.h"

#include <dlfcn.h>

namespace atspi {

namespace {

// Each function by its name, written through the address of its pointer as
// POSIX's dlsym documentation does it.
const DBusLibrary* load() {
  void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static DBusLibrary functions;
  struct Entry {
    const char* name;
    void** pointer;
  };
#define ATSPI_DBUS_ENTRY(name) {#name, reinterpret_cast<void**>(&functions.name)},
  const Entry entries[] = {ATSPI_DBUS_FUNCTIONS(ATSPI_DBUS_ENTRY)};
#undef ATSPI_DBUS_ENTRY
  for (const Entry& entry : entries) {
    *entry.pointer = dlsym(library, entry.name);
    if (*entry.pointer == nullptr) {
      dlclose(library);
      return nullptr;
    }
  }
  return &functions;
}

}  // namespace

const DBusLibrary* dbus_library() {
  static const DBusLibrary* loaded = load();
  return loaded;
}

}  // namespace atspi
