// The bridge's one entry: the display's announcements of a bus, taken to the connection.
#include "bridge.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "accessibility_bus.h"
#include "bus.h"

void install_accessibility_bridge() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off != nullptr && std::strcmp(off, "1") == 0) return;
  listen_for_accessibility_bus(atspi::use_bus);
}
