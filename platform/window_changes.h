// What a backend saw happen to a window other than input: areas to be
// drawn again, a move by someone else, and its destruction by someone else.
#pragma once

#include <windows.h>

#include <vector>

#include "display_backend.h"

// Areas of a surface must be drawn again: all the rectangles of one expose,
// handed over at once so that they are painted together.
void surface_exposed(HWND window, Surface surface, const std::vector<RECT>& areas);
// Someone else (a window manager) put a top-level's outer corner here.
void window_moved(HWND window, POINT outer_corner);
// Someone else (any client of the X server) destroyed a top-level's X
// windows: the window is asked to close, as the only way on for it.
void window_destroyed_elsewhere(HWND window);
