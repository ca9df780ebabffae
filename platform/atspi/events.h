// user32's WinEvents as AT-SPI's events: activation, focus, what shows,
// names and states, and the window menu's popup.
#pragma once

#include <windows.h>

namespace atspi {

// The sink that user32 calls while the bridge is registered.
void on_win_event(DWORD event, HWND window, LONG object, LONG child);
// What happened before the bridge was registered, told once it is: the
// active window and the focus.
void announce_current_state();
// The bus is gone: what it was told no longer counts.
void forget_announced();

}  // namespace atspi
