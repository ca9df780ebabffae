// The listener for the accessibility bus's address, and what it last heard.
#include "accessibility_bus.h"

#include <cstdlib>

namespace {

// Passes the bus address a backend reports to one listener, and only when it differs from the last
// one passed on; registering a listener forgets that address.
BusAddressListener listener = nullptr;
std::string last_heard;

}  // namespace

void listen_for_accessibility_bus(BusAddressListener new_listener) {
  listener = new_listener;
  last_heard.clear();
}

bool accessibility_bus_wanted() { return listener != nullptr; }

std::optional<std::string> accessibility_bus_override() {
  const char* address = std::getenv("AT_SPI_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return std::nullopt;
  return std::string(address);
}

void accessibility_bus_seen(std::string_view address) {
  if (listener == nullptr) return;
  // Over-long counts as empty, which the listener hears only if its last address was not empty.
  if (address.size() > kLongestBusAddress) address = {};
  if (address == last_heard) return;
  last_heard = address;
  listener(last_heard);
}
