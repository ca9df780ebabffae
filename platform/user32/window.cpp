// Windows: creation and destruction, geometry, visibility, enabling, text,
// and the thread's active, focus and capture windows.
#include "window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "classes.h"
#include "device_context.h"
#include "display.h"
#include "display_backend.h"
#include "handles.h"
#include "nonclient.h"
#include "region.h"

namespace {

std::vector<HWND>& window_list() {
  static std::vector<HWND> windows;
  return windows;
}

HWND activated = nullptr;
HWND focus_window = nullptr;
HWND capture_window = nullptr;

RECT whole_client(const Window& window) {
  RECT client = client_rect_in_window(window);
  return {0, 0, client.right - client.left, client.bottom - client.top};
}

DisplayWindow* create_display_window(const Window& window) {
  const Display* backend = display();
  if (backend == nullptr) return nullptr;
  DisplayWindow* parent = nullptr;
  if (window.parent != nullptr) {
    const Window* parent_record = window_of(window.parent);
    parent = parent_record ? parent_record->shown_as : nullptr;
    if (parent == nullptr) return nullptr;
  }
  DisplayWindowShape shape{window.handle,       parent,
                           window.rect,         client_rect_in_window(window),
                           window.text.c_str(), window.window_class->name.c_str(),
                           is_popup(window)};
  return backend->create_window(shape);
}

void forget_window(Window* window) {
  if (window->shown_as) {
    forget_dc_surface(window->shown_as);
    display()->destroy_window(window->shown_as);
  }
  if (capture_window == window->handle) ReleaseCapture();
  if (focus_window == window->handle) focus_window = nullptr;
  if (activated == window->handle) activated = nullptr;
  if (window->system_menu) DestroyMenu(window->system_menu);
  window->window_class->window_count--;
  std::erase(window_list(), window->handle);
  release_handle(window->handle);
  delete window;
}

// The window that loses the activation hears of it first, its frame before its client.
void tell_activation(HWND handle, bool active, HWND other) {
  SendMessageA(handle, WM_NCACTIVATE, active, 0);
  SendMessageA(handle, WM_ACTIVATE, active, reinterpret_cast<LPARAM>(other));
}

// Win32 keeps an overlapped window between its tracking sizes from the
// start; the window procedure may change them. False when the window went
// while its procedure was asked.
bool keep_within_tracking_sizes(HWND handle) {
  MINMAXINFO limits{};
  limits.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  limits.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  limits.ptMaxSize = limits.ptMaxTrackSize;
  SendMessageA(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  Window* window = window_of(handle);
  if (window == nullptr) return false;
  RECT& rect = window->rect;
  LONG width = std::clamp(wrapping_sub(rect.right, rect.left), limits.ptMinTrackSize.x,
                          std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
  LONG height = std::clamp(wrapping_sub(rect.bottom, rect.top), limits.ptMinTrackSize.y,
                           std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
  rect = {rect.left, rect.top, wrapping_add(rect.left, width), wrapping_add(rect.top, height)};
  return true;
}

// Styles the system adds: an overlapped window has a caption and clips its
// siblings, and a dialog frame (a caption has one) is a raised window edge.
DWORD style_as_kept(DWORD style) {
  return (style & ~WS_VISIBLE) | (is_overlapped(style) ? WS_CAPTION | WS_CLIPSIBLINGS : 0);
}
// `style` is the style as kept: a caption brings its dialog frame.
DWORD ex_style_as_kept(DWORD ex_style, DWORD style) {
  return ex_style | ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME) ? WS_EX_WINDOWEDGE : 0);
}

bool can_take_activation(const Window& window) {
  return is_top_level(window) && !is_popup(window) && window.visible && window.enabled && !window.destroying;
}

// The window that goes away hands the activation to the latest other window
// that can take it, or to none, before it hears WM_DESTROY.
void pass_activation_on(HWND leaving) {
  HWND next = nullptr;
  for (HWND other : window_list()) {
    const Window* candidate = window_of(other);
    if (other != leaving && candidate && can_take_activation(*candidate)) next = other;
  }
  activate(next);
}

// A top-level window of the class wanted (any, when null) with the title
// wanted (any, when null).
bool matches(const Window& window, const WindowClass* wanted, LPCSTR title) {
  return is_top_level(window) && (wanted == nullptr || window.window_class == wanted) &&
         (title == nullptr || window.text == title);
}

}  // namespace

bool is_popup(const Window& window) { return is_top_level(window) && (window.style & WS_CAPTION) != WS_CAPTION; }

bool is_overlapped(DWORD style) { return (style & (WS_POPUP | WS_CHILD)) == 0; }

HWND active_window() { return activated; }

void activate(HWND handle) {
  if (activated == handle) return;
  HWND previous = activated;
  activated = handle;
  if (previous) {
    tell_activation(previous, false, handle);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, previous, OBJID_WINDOW, CHILDID_SELF);
  }
  if (handle == nullptr) {
    SetFocus(nullptr);
    return;
  }
  if (Window* window = window_of(handle); window && window->shown_as) display()->activate_window(window->shown_as);
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, handle, OBJID_WINDOW, CHILDID_SELF);
  tell_activation(handle, true, previous);
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  *rect = offset_rect(*rect, dx, dy);
  return TRUE;
}

bool point_in_rect(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

Window* window_of(HWND handle) { return lookup<Window>(handle, ObjectKind::window); }
const std::vector<HWND>& all_windows() { return window_list(); }
bool is_top_level(const Window& window) { return window.parent == nullptr; }

HWND top_level_of(HWND handle) {
  Window* window = window_of(handle);
  while (window && window->parent) window = window_of(window->parent);
  return window ? window->handle : nullptr;
}

RECT client_rect_in_window(const Window& window) {
  RECT insets = nonclient_insets(window.style, window.ex_style);
  LONG width = wrapping_sub(window.rect.right, window.rect.left);
  LONG height = wrapping_sub(window.rect.bottom, window.rect.top);
  return {insets.left, insets.top, std::max(insets.left, wrapping_sub(width, insets.right)),
          std::max(insets.top, wrapping_sub(height, insets.bottom))};
}

RECT screen_rect_of(const Window& window) {
  if (is_top_level(window)) return window.rect;
  POINT origin{0, 0};
  ClientToScreen(window.parent, &origin);
  return {wrapping_add(window.rect.left, origin.x), wrapping_add(window.rect.top, origin.y),
          wrapping_add(window.rect.right, origin.x), wrapping_add(window.rect.bottom, origin.y)};
}

bool needs_paint(const Window& window) { return !window.update.empty() || !window.frame_update.empty(); }

void invalidate(Window& window, const RECT* area, bool erase, bool frame) {
  RECT whole = whole_client(window);
  RECT piece = area ? intersection(*area, whole) : whole;
  if (!rect_is_empty(piece)) {
    window.update.add(piece);
    window.update.merge_beyond(kMaxUpdatePieces);
    window.erase_pending |= erase;
  }
  if (frame) invalidate_frame(window, nullptr);
}

// The frame is the outer rectangle less the client area.
void invalidate_frame(Window& window, const RECT* area) {
  LONG width = std::max<LONG>(0, wrapping_sub(window.rect.right, window.rect.left));
  LONG height = std::max<LONG>(0, wrapping_sub(window.rect.bottom, window.rect.top));
  RECT outer{0, 0, width, height};
  Region frame(area ? intersection(*area, outer) : outer);
  frame.subtract(client_rect_in_window(window));
  for (const RECT& piece : frame.rects()) window.frame_update.add(piece);
  // Merged, it is cut to the frame again: at most four pieces.
  if (window.frame_update.merge_beyond(kMaxUpdatePieces)) window.frame_update.subtract(client_rect_in_window(window));
}

void validate(Window& window, const RECT* area) {
  if (area == nullptr)
    window.update = Region{};
  else
    window.update.subtract(*area);
}

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR text, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE, LPVOID parameter) {
  WindowClass* window_class = find_class(class_name);
  bool child = (style & WS_CHILD) != 0;
  if (window_class == nullptr || (child && window_of(parent) == nullptr)) return nullptr;

  auto* window = new Window;
  window->window_class = window_class;
  window->procedure = window_class->fields.lpfnWndProc;
  window->text = text ? text : "";
  window->style = style_as_kept(style);
  window->ex_style = ex_style_as_kept(ex_style, window->style);
  window->parent = child ? parent : nullptr;
  window->owner = child ? nullptr : parent;
  window->id = child ? static_cast<int>(reinterpret_cast<intptr_t>(menu)) : 0;
  window->enabled = (style & WS_DISABLED) == 0;
  window->rect = {x, y, wrapping_add(x, width), wrapping_add(y, height)};
  HWND made = new_handle<HWND>(ObjectKind::window, window);  // the window is gone when no slot is left
  if (made == nullptr) return nullptr;
  window->handle = made;
  window_class->window_count++;
  window_list().push_back(window->handle);
  if (is_overlapped(style) && !keep_within_tracking_sizes(made)) return nullptr;

  window->shown_as = create_display_window(*window);
  if (window->shown_as == nullptr) {
    forget_window(window);
    return nullptr;
  }
  HWND handle = window->handle;
  CREATESTRUCTA create{parameter, nullptr, menu, parent, height, width, y, x, LONG(style), text, class_name, ex_style};
  auto create_param = reinterpret_cast<LPARAM>(&create);
  if (!SendMessageA(handle, WM_NCCREATE, 0, create_param) || SendMessageA(handle, WM_CREATE, 0, create_param) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return handle;
}

BOOL WINAPI DestroyWindow(HWND handle) {
  Window* window = window_of(handle);
  if (window == nullptr || window->destroying) return FALSE;
  window->destroying = true;
  if (activated == handle) pass_activation_on(handle);
  SendMessageA(handle, WM_DESTROY, 0, 0);
  std::vector<HWND> dependents;
  for (HWND other : window_list()) {
    const Window* candidate = window_of(other);
    if (candidate && (candidate->parent == handle || candidate->owner == handle)) dependents.push_back(other);
  }
  for (HWND dependent : dependents) DestroyWindow(dependent);
  SendMessageA(handle, WM_NCDESTROY, 0, 0);
  forget_window(window);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND handle) { return window_of(handle) != nullptr; }

BOOL WINAPI ShowWindow(HWND handle, int command) {
  Window* window = window_of(handle);
  if (window == nullptr) return FALSE;
  bool was_visible = window->visible;
  bool show = command != SW_HIDE;
  if (show != was_visible) {
    window->visible = show;
    display()->show_window(window->shown_as, show);
    NotifyWinEvent(show ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, handle, OBJID_WINDOW, CHILDID_SELF);
    if (show) invalidate(*window, nullptr, true, true);
  }
  if (show && is_top_level(*window) && !is_popup(*window)) activate(handle);
  if (show && !was_visible && window_of(handle)) paint_frame_and_erase(handle);
  return was_visible;
}

BOOL WINAPI SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
  Window* window = window_of(handle);
  if (window == nullptr) return FALSE;
  RECT& rect = window->rect;
  if (flags & SWP_NOSIZE) {
    width = wrapping_sub(rect.right, rect.left);
    height = wrapping_sub(rect.bottom, rect.top);
  }
  if (flags & SWP_NOMOVE) {
    x = rect.left;
    y = rect.top;
  }
  bool resized = width != wrapping_sub(rect.right, rect.left) || height != wrapping_sub(rect.bottom, rect.top);
  rect = {x, y, wrapping_add(x, width), wrapping_add(y, height)};
  display()->place_window(window->shown_as, rect, client_rect_in_window(*window));
  if (resized) invalidate(*window, nullptr, true, true);
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect) {
  Window* window = window_of(handle);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = screen_rect_of(*window);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
  Window* window = window_of(handle);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = whole_client(*window);
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, POINT* point) {
  Window* window = window_of(handle);
  if (window == nullptr || point == nullptr) return FALSE;
  RECT outer = screen_rect_of(*window);
  RECT client = client_rect_in_window(*window);
  point->x = wrapping_add(point->x, wrapping_add(outer.left, client.left));
  point->y = wrapping_add(point->y, wrapping_add(outer.top, client.top));
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND handle, POINT* point) {
  POINT origin{0, 0};
  if (point == nullptr || !ClientToScreen(handle, &origin)) return FALSE;
  point->x = wrapping_sub(point->x, origin.x);
  point->y = wrapping_sub(point->y, origin.y);
  return TRUE;
}

HWND WINAPI GetParent(HWND handle) {
  Window* window = window_of(handle);
  if (window == nullptr) return nullptr;
  return window->parent ? window->parent : window->owner;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  for (HWND handle : window_list()) {
    Window* window = window_of(handle);
    if (window->parent == dialog && window->id == id) return handle;
  }
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND handle) {
  Window* window = window_of(handle);
  return window ? window->id : 0;
}

int WINAPI GetWindowTextA(HWND handle, LPSTR buffer, int size) {
  if (window_of(handle) == nullptr || buffer == nullptr || size <= 0) return 0;
  return static_cast<int>(SendMessageA(handle, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer)));
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
  Window* window = window_of(handle);
  if (window == nullptr || index != GWLP_USERDATA) return 0;
  return std::exchange(window->user_data, value);
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND handle, int index) {
  Window* window = window_of(handle);
  if (window == nullptr) return 0;
  switch (index) {
    case GWLP_USERDATA: return window->user_data;
    case GWL_STYLE:
      return static_cast<LONG>(window->style | (window->visible ? WS_VISIBLE : 0) |
                               (window->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE: return static_cast<LONG>(window->ex_style);
    default: return 0;
  }
}

BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM parameter) {
  std::vector<HWND> top_levels;
  for (HWND handle : window_list())
    if (const Window* window = window_of(handle); window && is_top_level(*window)) top_levels.push_back(handle);
  for (HWND handle : top_levels)
    if (IsWindow(handle) && !callback(handle, parameter)) break;
  return TRUE;
}

// A class is found by its name as Win32 finds it, whatever the case; a name
// that no class has finds no window.
HWND WINAPI FindWindowA(LPCSTR class_name, LPCSTR title) {
  const WindowClass* wanted = find_class(class_name);
  if (class_name != nullptr && wanted == nullptr) return nullptr;
  for (HWND handle : window_list())
    if (const Window* window = window_of(handle); window && matches(*window, wanted, title)) return handle;
  return nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND handle, DWORD* process_id) {
  if (window_of(handle) == nullptr) return 0;
  if (process_id) *process_id = GetCurrentProcessId();
  return GetCurrentThreadId();
}

BOOL WINAPI IsWindowVisible(HWND handle) {
  for (Window* window = window_of(handle); window; window = window_of(window->parent))
    if (!window->visible) return FALSE;
  return window_of(handle) != nullptr;
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
  Window* window = window_of(handle);
  return window && window->enabled;
}

BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
  Window* window = window_of(handle);
  if (window == nullptr) return FALSE;
  bool was_disabled = !window->enabled;
  if (window->enabled != bool(enable)) {
    window->enabled = enable;
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, handle, OBJID_WINDOW, CHILDID_SELF);
    SendMessageA(handle, WM_ENABLE, enable, 0);
  }
  return was_disabled;
}

HWND WINAPI GetForegroundWindow() { return activated; }
HWND WINAPI GetFocus() { return focus_window; }
HWND WINAPI GetCapture() { return capture_window; }

HWND WINAPI SetFocus(HWND handle) {
  if (handle && window_of(handle) == nullptr) return nullptr;
  HWND previous = focus_window;
  if (previous == handle) return previous;
  focus_window = handle;
  if (handle) NotifyWinEvent(EVENT_OBJECT_FOCUS, handle, OBJID_CLIENT, CHILDID_SELF);
  if (window_of(previous)) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
  if (handle) SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND WINAPI SetCapture(HWND handle) {
  Window* window = window_of(handle);
  if (window == nullptr) return nullptr;
  HWND previous = std::exchange(capture_window, handle);
  display()->capture_pointer(window->shown_as);
  return previous;
}

BOOL WINAPI ReleaseCapture() {
  HWND previous = std::exchange(capture_window, nullptr);
  if (previous == nullptr) return TRUE;
  display()->capture_pointer(nullptr);
  if (window_of(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}
