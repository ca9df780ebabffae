// The check of a bus address against D-Bus's address syntax, local sockets only.
#include "bus_address.h"

#include <cctype>

namespace atspi {

namespace {

// D-Bus's optionally escaped characters, and %-escapes of the others.
bool is_value(std::string_view value) {
  if (value.empty()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    auto c = static_cast<unsigned char>(value[i]);
    if (c == '%') {
      // Both hex digits must lie inside the value: "%41" passes and the index skips past it, while
      // "%4" ends too early and is refused.
      if (i + 2 >= value.size() || !std::isxdigit(static_cast<unsigned char>(value[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(value[i + 2])))
        return false;
      i += 2;
    } else if (!std::isalnum(c) && std::string_view("-_/.\\*").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Takes the key=value pairs one by one and counts the sockets named. "unix:guid=ab" has none and
// "unix:path=/a,abstract=b" has two, so both are refused, as is any other key.
bool is_local_socket_entry(std::string_view entry) {
  constexpr std::string_view kMethod = "unix:";
  if (!entry.starts_with(kMethod)) return false;
  entry.remove_prefix(kMethod.size());
  int sockets = 0;
  while (!entry.empty()) {
    size_t comma = entry.find(',');
    std::string_view pair = entry.substr(0, comma);
    size_t equals = pair.find('=');
    // The pair is split at its first equals sign; a second one falls in the value, where is_value
    // refuses it unless escaped.
    if (equals == std::string_view::npos || !is_value(pair.substr(equals + 1))) return false;
    std::string_view key = pair.substr(0, equals);
    if (key == "path" || key == "abstract")
      ++sockets;
    else if (key != "guid")
      return false;
    if (comma == std::string_view::npos) break;
    entry.remove_prefix(comma + 1);
    // A comma must be followed by another pair.
    if (entry.empty()) return false;
  }
  return sockets == 1;
}

}  // namespace

bool is_local_socket_address(std::string_view address) {
  if (address.empty()) return false;
  while (true) {
    size_t semicolon = address.find(';');
    // One bad entry refuses the whole list, since libdbus may try any of its entries when
    // connecting.
    if (!is_local_socket_entry(address.substr(0, semicolon))) return false;
    // A single semicolon at the end is accepted, but an empty entry between two is not, as it
    // lacks the "unix:" prefix.
    if (semicolon == std::string_view::npos || semicolon + 1 == address.size()) return true;
    address.remove_prefix(semicolon + 1);
  }
}

}  // namespace atspi
