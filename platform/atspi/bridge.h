// The accessibility bridge: user32's windows, the window menu and the message
// box on AT-SPI's bus, for screen readers on Linux.
#pragma once

// Listens for the display to find a bus, unless NO_AT_BRIDGE=1 turns the
// bridge off; nothing more happens until a bus is found.
void install_accessibility_bridge();
