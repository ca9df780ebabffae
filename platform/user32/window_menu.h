// The window menu: the standard items of the system menu, run modally.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// `opened_at` is the time of the click on the icon that opened it, or 0 from the keyboard.
void track_window_menu(HWND owner, DWORD opened_at);

// An item of the menu that a popup shows, as an accessibility client reads it.
struct ShownMenuItem {
  std::string text;         // without the '&'
  std::string accelerator;  // what follows the tab, such as "Alt+F4"
  char mnemonic;            // the character that chooses it, or 0
  bool separator;
  bool grayed;
  bool highlighted;
  bool is_default;
  RECT area;  // screen coordinates
};
// The items shown in `popup`, a window menu's popup (#32768) while it is
// open; none for any other window.
std::vector<ShownMenuItem> items_shown_in(HWND popup);
