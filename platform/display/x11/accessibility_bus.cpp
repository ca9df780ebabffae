// Where the accessibility bus is: the atom AT_SPI_BUS asked for with the
// start-up batch only if it exists, the root window's property read once the
// first pixel is out, and the root's property changes watched for a screen
// reader started later.
#include "accessibility_bus.h"

#include <xcb/xcb.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "internal.h"

namespace x11 {

namespace {

constexpr const char* kBusAtomName = "AT_SPI_BUS";

struct BusWatch {
  bool wanted = false;  // a listener, and no address from the environment
  xcb_intern_atom_cookie_t asked{};
  xcb_atom_t atom = XCB_NONE;  // none until some client made the atom
  bool looked = false;         // the first look, after the first pixel
  // Atoms of root properties that changed while AT_SPI_BUS did not exist, known to be others.
  std::unordered_set<xcb_atom_t> others;
};

BusWatch bus;

xcb_intern_atom_cookie_t intern_bus_atom() {
  return xcb_intern_atom(connection.x, 1, static_cast<uint16_t>(std::strlen(kBusAtomName)), kBusAtomName);
}

// The property as a string of 8-bit text, or empty when it is none or not one.
std::string bus_property() {
  constexpr uint32_t kLongs = kLongestBusAddress / 4;
  auto reply = collected(xcb_get_property_reply(
      connection.x,
      xcb_get_property(connection.x, 0, connection.screen->root, bus.atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongs),
      nullptr));
  if (!reply || reply->format != 8 || reply->bytes_after != 0 ||
      (reply->type != XCB_ATOM_STRING && reply->type != connection.atoms.utf8_string))
    return {};
  check_list(reinterpret_cast<const xcb_generic_reply_t&>(*reply), reply->value_len);
  std::string value(static_cast<const char*>(xcb_get_property_value(reply.get())), reply->value_len);
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value.find('\0') == std::string::npos ? value : std::string{};
}

void read_bus_property() { accessibility_bus_seen(bus.atom == XCB_NONE ? "" : bus_property()); }

// Once some client makes AT_SPI_BUS, a root property of an atom not seen
// before may be it: each atom is asked about once, so that the root's busy
// properties cost a round trip each at most, ever.
void learn_bus_atom(xcb_atom_t changed) {
  constexpr size_t kMostOthers = 4096;  // atoms are any client's to make, without end
  if (bus.others.contains(changed)) return;
  if (bus.others.size() >= kMostOthers) bus.others.clear();
  auto reply = collected(xcb_intern_atom_reply(connection.x, intern_bus_atom(), nullptr));
  bus.atom = reply ? reply->atom : XCB_NONE;
  if (bus.atom != changed) bus.others.insert(changed);
}

}  // namespace

// Before the start-up's last request with a reply, which ends the wait for
// this one too, even when a lying server mislabels it.
void ask_for_bus_atom() {
  bus.wanted = accessibility_bus_wanted() && !accessibility_bus_override();
  if (!bus.wanted) return;
  bus.asked = intern_bus_atom();
  uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection.x, connection.screen->root, XCB_CW_EVENT_MASK, &mask);
}

void take_bus_atom() {
  if (!bus.wanted) return;
  auto reply = collected(xcb_intern_atom_reply(connection.x, bus.asked, nullptr));
  bus.atom = reply ? reply->atom : XCB_NONE;
}

void look_for_bus_once() {
  if (bus.looked) return;
  bus.looked = true;
  if (!accessibility_bus_wanted()) return;
  if (std::optional<std::string> address = accessibility_bus_override()) {
    accessibility_bus_seen(*address);
    return;
  }
  if (bus.atom != XCB_NONE) read_bus_property();
}

void on_root_property(const xcb_property_notify_event_t& e) {
  if (e.window != connection.screen->root || !bus.wanted || !bus.looked) return;
  if (bus.atom == XCB_NONE) learn_bus_atom(e.atom);
  if (bus.atom != XCB_NONE && e.atom == bus.atom) read_bus_property();
}

}  // namespace x11
