// The window menu: the standard items of the system menu, run modally.
#pragma once

#include <windows.h>

// `opened_at` is the time of the click on the icon that opened it, or 0 from the keyboard.
void track_window_menu(HWND owner, DWORD opened_at);
