// The display on a real X server, through XCB.
#pragma once

#include "display_backend.h"

// Connects to the X server named by DISPLAY; null when there is none.
const Display* open_x11_display();
