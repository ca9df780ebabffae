// Window classes by name, their fields, and the resources a class names.
#include "classes.h"

#include <strings.h>

#include <memory>
#include <utility>
#include <vector>

#include "handles.h"
#include "window.h"

namespace {

std::vector<std::unique_ptr<WindowClass>>& classes() {
  static std::vector<std::unique_ptr<WindowClass>> registered;
  return registered;
}

// Resources without data of their own: an object is needed only for its handle.
struct Resource {};

template <ObjectKind kind>
uintptr_t resource_handle() {
  static Resource resource;
  static uintptr_t handle = allocate_handle(kind, &resource);
  return handle;
}

bool is_resource(LPCSTR name, LPCSTR resource) { return name == resource; }

}  // namespace

WindowClass* find_class(const char* name) {
  if (name == nullptr) return nullptr;
  for (auto& window_class : classes())
    if (strcasecmp(window_class->name.c_str(), name) == 0) return window_class.get();
  return nullptr;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* fields) {
  if (fields == nullptr || fields->lpszClassName == nullptr || fields->lpfnWndProc == nullptr) return 0;
  if (find_class(fields->lpszClassName)) return 0;
  auto window_class = std::make_unique<WindowClass>();
  window_class->name = fields->lpszClassName;
  window_class->fields = *fields;
  window_class->fields.lpszClassName = nullptr;  // the name lives in `name`
  classes().push_back(std::move(window_class));
  return static_cast<ATOM>(0xC000 + classes().size());
}

void register_system_class(const char* name, WNDPROC procedure) {
  if (find_class(name)) return;
  WNDCLASSA fields{};
  fields.lpfnWndProc = procedure;
  fields.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  fields.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  fields.lpszClassName = name;
  RegisterClassA(&fields);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
  WindowClass* window_class = find_class(name);
  if (window_class == nullptr || window_class->window_count > 0) return FALSE;
  std::erase_if(classes(), [&](const auto& entry) { return entry.get() == window_class; });
  return TRUE;
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND handle, int index) {
  Window* window = window_of(handle);
  if (window == nullptr || index != GCLP_HBRBACKGROUND) return 0;
  return reinterpret_cast<ULONG_PTR>(window->window_class->fields.hbrBackground);
}

ULONG_PTR WINAPI SetClassLongPtrA(HWND handle, int index, LONG_PTR value) {
  Window* window = window_of(handle);
  if (window == nullptr || index != GCLP_HBRBACKGROUND) return 0;
  HBRUSH& brush = window->window_class->fields.hbrBackground;
  return reinterpret_cast<ULONG_PTR>(std::exchange(brush, handle_cast<HBRUSH>(static_cast<ULONG_PTR>(value))));
}

// The 32-bit forms: a handle goes through the low 32 bits, which is all a
// handle of ours ever holds.
DWORD WINAPI GetClassLongA(HWND handle, int index) { return static_cast<DWORD>(GetClassLongPtrA(handle, index)); }

DWORD WINAPI SetClassLongA(HWND handle, int index, LONG value) {
  return static_cast<DWORD>(SetClassLongPtrA(handle, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr || !is_resource(name, IDC_ARROW)) return nullptr;
  return handle_cast<HCURSOR>(resource_handle<ObjectKind::cursor>());
}

// The programs carry no resources of their own, so only the system's
// default icon can be loaded; a window whose class has none shows that one.
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr || !is_resource(name, IDI_APPLICATION)) return nullptr;
  return handle_cast<HICON>(resource_handle<ObjectKind::icon>());
}
