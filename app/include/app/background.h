// plenion's window background: the configured colour as the class brush.
#pragma once

#include <windows.h>

#include "config/window_config.h"

COLORREF pack_rgb(int32_t red, int32_t green, int32_t blue);
void apply_window_background(HWND window, const WindowSettings& settings);
void release_window_background();
