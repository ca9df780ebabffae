// The window services: window classes prepared once and registered per
// window number, the windows opened under their numbers, and the event that
// the window procedure records for the wait in progress.
#include "services/window_services.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace {

WNDCLASSA class_fields{};
std::map<long, HWND> open_windows;
UINT recorded_event = 0;

// Positions and sizes near the 32-bit limits wrap, as Win32's own arithmetic does.
LONG wrapped(int64_t value) { return static_cast<LONG>(static_cast<uint32_t>(value)); }

std::string class_name_of(long number) {
  char name[32];
  std::snprintf(name, sizeof name, "WindowClass_%ld", number);
  return name;
}

// A close request only records the event: the window stays on the screen
// until the program ends.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    recorded_event = kCloseEvent;
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

void init_window_services() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  LOGBRUSH face{BS_SOLID, GetSysColor(COLOR_BTNFACE), 0};
  class_fields.style = 0;
  class_fields.lpfnWndProc = window_procedure;
  class_fields.hInstance = instance;
  class_fields.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  class_fields.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  class_fields.hbrBackground = CreateBrushIndirect(&face);
  class_fields.lpszMenuName = nullptr;
}

HWND open_window(long number, int x, int y, int width, int height, DWORD flags, const char* title) {
  DWORD style = flags | WS_VISIBLE;
  std::string class_name = class_name_of(number);
  WNDCLASSA fields = class_fields;
  fields.lpszClassName = class_name.c_str();
  RegisterClassA(&fields);
  RECT rect{x, y, wrapped(int64_t{x} + width), wrapped(int64_t{y} + height)};
  AdjustWindowRect(&rect, style, FALSE);
  int outer_width = wrapped(int64_t{rect.right} - rect.left);
  int outer_height = wrapped(int64_t{rect.bottom} - rect.top);
  HWND window = CreateWindowExA(0, class_name.c_str(), title, style, x, y, outer_width, outer_height, nullptr, nullptr,
                                class_fields.hInstance, nullptr);
  if (window != nullptr) open_windows[number] = window;
  return window;
}

UINT wait_window_event() {
  MSG message;
  GetMessageA(&message, nullptr, 0, 0);
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return recorded_event != 0 ? std::exchange(recorded_event, 0) : message.message;
}

void close_all_windows() {
  for (auto& [number, window] : open_windows) {
    DestroyWindow(window);
    UnregisterClassA(class_name_of(number).c_str(), class_fields.hInstance);
  }
  open_windows.clear();
}
