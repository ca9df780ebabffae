// The window services: numbered windows over the Win32 user interface, each
// with a window class of its own, and the wait for the next window event.
#pragma once

#include <windows.h>

// The event that the close request of a window produces (WM_CLOSE).
constexpr UINT kCloseEvent = WM_CLOSE;

void init_window_services();
HWND open_window(long number, int x, int y, int width, int height, DWORD flags, const char* title);
UINT wait_window_event();
void close_all_windows();
