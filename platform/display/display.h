// The choice of display: the X server named by DISPLAY unless a test put
// another backend in its place.
#pragma once

#include "display_backend.h"

// The display in use: the X server named by DISPLAY, opened on first use,
// or null when there is none.
const Display* display();
// Puts `backend` in place of the X server from now on (the tests' seam).
void use_display(const Display* backend);
