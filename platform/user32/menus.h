// The window menu's records behind an HMENU: its items, as the popup in
// window_menu.cpp shows them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct MenuItem {
  UINT id;
  UINT type;         // MFT_STRING or MFT_SEPARATOR
  UINT state;        // MFS_ flags
  std::string text;  // '&' marks the mnemonic; a tab starts the accelerator
};

struct Menu {
  std::vector<MenuItem> items;
  HWND shown_in = nullptr;  // the popup while the menu is open
};

Menu* menu_of(HMENU handle);

// The label without its '&' and the accelerator after the tab.
struct Label {
  std::string text;
  std::string accelerator;
  int mnemonic;  // index into text, or -1
};
Label label_of(const MenuItem& item);

// Greys what cannot be used and clears the highlight; from the keyboard the
// first item is highlighted.
void prepare_items(Menu& menu, bool from_keyboard);
