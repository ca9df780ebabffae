// The window menu: a popup with Move and Close that runs its own modal loop
// with the capture, so a click anywhere outside it closes it.
#include "window_menu.h"

#include "classes.h"
#include "nonclient.h"
#include "window.h"

namespace {

struct MenuItem {
  const char* label;  // its first letter is the mnemonic
  UINT command;
};
constexpr MenuItem kItems[] = {{"Move", SC_MOVE}, {"Close", SC_CLOSE}};
constexpr int kItemCount = sizeof(kItems) / sizeof(kItems[0]);
constexpr int kDefaultItem = 1;  // Close
constexpr LONG kEdge = 2;
constexpr LONG kTextIndent = 20;
constexpr LONG kItemPadding = 3;

struct MenuState {
  int selected;
  LONG item_height;
};

MenuState* state_of(HWND menu) { return reinterpret_cast<MenuState*>(GetWindowLongPtrA(menu, GWLP_USERDATA)); }

RECT item_rect(HWND menu, int item) {
  RECT client;
  GetClientRect(menu, &client);
  LONG height = state_of(menu)->item_height;
  return {kEdge, kEdge + item * height, client.right - kEdge, kEdge + (item + 1) * height};
}

int item_at(HWND menu, POINT screen) {
  ScreenToClient(menu, &screen);
  for (int item = 0; item < kItemCount; ++item)
    if (point_in_rect(item_rect(menu, item), screen)) return item;
  return -1;
}

// Only the two items whose look changes are painted again.
void select_item(HWND menu, int item) {
  int& selected = state_of(menu)->selected;
  if (item < 0 || selected == item) return;
  RECT previous = item_rect(menu, selected), next = item_rect(menu, item);
  selected = item;
  InvalidateRect(menu, &previous, TRUE);
  InvalidateRect(menu, &next, TRUE);
}

void paint_item(HWND menu, HDC dc, int item) {
  RECT area = item_rect(menu, item);
  bool selected = state_of(menu)->selected == item;
  if (selected) FillRect(dc, &area, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  RECT text = {area.left + kTextIndent, area.top, area.right, area.bottom};
  DrawTextA(dc, kItems[item].label, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SIZE mnemonic;
  GetTextExtentPoint32A(dc, kItems[item].label, 1, &mnemonic);
  LONG underline = area.top + (area.bottom - area.top + mnemonic.cy) / 2;
  RECT line{text.left, underline, text.left + mnemonic.cx, underline + 1};
  FillRect(dc, &line, GetSysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
}

LRESULT CALLBACK menu_procedure(HWND menu, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_PAINT) return DefWindowProcA(menu, message, wparam, lparam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(menu, &paint);
  RECT client;
  GetClientRect(menu, &client);
  FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
  for (int item = 0; item < kItemCount; ++item) paint_item(menu, dc, item);
  EndPaint(menu, &paint);
  return 0;
}

HWND create_menu(HWND owner, MenuState* state) {
  register_system_class("#32768", menu_procedure);
  HDC dc = GetDC(nullptr);
  SIZE widest{0, 0};
  for (const MenuItem& item : kItems) {
    SIZE size;
    GetTextExtentPoint32A(dc, item.label, static_cast<int>(std::char_traits<char>::length(item.label)), &size);
    widest = {std::max(widest.cx, size.cx), std::max(widest.cy, size.cy)};
  }
  ReleaseDC(nullptr, dc);
  state->item_height = widest.cy + 2 * kItemPadding;
  // The menu opens below the caption's left end.
  Window* window = window_of(owner);
  RECT outer = screen_rect_of(*window);
  RECT caption = caption_layout(*window).caption;
  LONG width = kTextIndent + widest.cx + kTextIndent + 2 * kEdge;
  HWND menu = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP,
                              wrapping_add(outer.left, caption.left), wrapping_add(outer.top, caption.bottom), width,
                              kItemCount * state->item_height + 2 * kEdge, owner, nullptr, nullptr, nullptr);
  if (menu == nullptr) return nullptr;
  SetWindowLongPtrA(menu, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  ShowWindow(menu, SW_SHOW);
  return menu;
}

int item_with_mnemonic(WPARAM character) {
  for (int item = 0; item < kItemCount; ++item)
    if (std::tolower(static_cast<int>(character)) == std::tolower(kItems[item].label[0])) return item;
  return -1;
}

bool second_click_on_icon(HWND owner, const MSG& message, DWORD opened_at) {
  Window* window = window_of(owner);
  return opened_at != 0 && window && nonclient_hit_test(*window, message.pt) == HTSYSMENU &&
         message.time - opened_at <= GetDoubleClickTime();
}

// Returns the chosen command, or 0 when the menu was dismissed.
UINT choose_from_menu(HWND owner, HWND menu, DWORD opened_at) {
  MSG message;
  while (GetCapture() == menu && GetMessageA(&message, nullptr, 0, 0) > 0) {
    int& selected = state_of(menu)->selected;
    switch (message.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (message.wParam == VK_ESCAPE || message.wParam == VK_MENU) return 0;
        if (message.wParam == VK_RETURN) return kItems[selected].command;
        if (message.wParam == VK_UP) select_item(menu, (selected + kItemCount - 1) % kItemCount);
        if (message.wParam == VK_DOWN) select_item(menu, (selected + 1) % kItemCount);
        TranslateMessage(&message);  // a mnemonic arrives as the character that follows
        break;
      case WM_CHAR:
      case WM_SYSCHAR:
        if (int item = item_with_mnemonic(message.wParam); item >= 0) return kItems[item].command;
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
        if (item_at(menu, message.pt) >= 0) break;  // chosen when the button goes up
        return second_click_on_icon(owner, message, opened_at) ? SC_CLOSE : 0;
      case WM_LBUTTONUP:
        if (int item = item_at(menu, message.pt); item >= 0) return kItems[item].command;
        break;
      case WM_MOUSEMOVE: select_item(menu, item_at(menu, message.pt)); break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_RBUTTONUP: break;
      default:
        DispatchMessageA(&message);
        if (message.message == WM_SYSCOMMAND) return 0;  // the window was asked to close meanwhile
    }
  }
  return 0;
}

}  // namespace

void track_window_menu(HWND owner, DWORD opened_at) {
  MenuState state{kDefaultItem, 0};
  HWND menu = create_menu(owner, &state);
  if (menu == nullptr) return;
  SetCapture(menu);
  UINT command = choose_from_menu(owner, menu, opened_at);
  DestroyWindow(menu);
  if (command != 0) SendMessageA(owner, WM_SYSCOMMAND, command, 0);
}
