// Where the session's accessibility bus is, as the display finds it: the
// X root window's AT_SPI_BUS property, or AT_SPI_BUS_ADDRESS in the
// environment in its place. The display looks only for a listener, once
// the first pixel is out, and tells it again whenever the address changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The address as the display found it, unchecked; empty when there is none
// any more.
using BusAddressListener = void (*)(const std::string& address);
void listen_for_accessibility_bus(BusAddressListener listener);

// For the backends.
bool accessibility_bus_wanted();
// AT_SPI_BUS_ADDRESS, which the display then never looks past.
std::optional<std::string> accessibility_bus_override();
// The longest address taken; a longer one is none.
inline constexpr size_t kLongestBusAddress = 4096;
// Tells the listener, if the address is not the one it last heard.
void accessibility_bus_seen(std::string_view address);
