// dlopen of libdbus-1.so.3, once, with every function it must have.
#include "dbus_library.h"

#include <dlfcn.h>

namespace atspi {

namespace {

const DBusLibrary* load() {
  void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static DBusLibrary functions;
  bool complete = true;
#define ATSPI_DBUS_LOOK_UP(name)                                                      \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, #name)); \
  complete = complete && functions.name != nullptr;
  ATSPI_DBUS_FUNCTIONS(ATSPI_DBUS_LOOK_UP)
#undef ATSPI_DBUS_LOOK_UP
  if (complete) return &functions;
  dlclose(library);
  return nullptr;
}

}  // namespace

const DBusLibrary* dbus_library() {
  static const DBusLibrary* loaded = load();
  return loaded;
}

}  // namespace atspi
