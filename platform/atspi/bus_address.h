// Which bus addresses the bridge connects to. The address comes from the X
// server's root window, which any client of that server may write, and
// libdbus would run the program that a "unixexec:" address names or reach
// across a network for a "tcp:" one: only local sockets are taken.
#pragma once

#include <string_view>

namespace atspi {

// "unix:path=..." or "unix:abstract=...", with an optional guid, in one
// entry or a list of them.
bool is_local_socket_address(std::string_view address);

}  // namespace atspi
