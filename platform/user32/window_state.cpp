// Windows shown and enabled, and the thread's active, focus and capture
// windows.
#include <utility>

#include "display.h"
#include "display_backend.h"
#include "window.h"

namespace {

// Holds one active, one focus and one capture window for the program, and tells windows when these
// change. Showing a top-level window that is not a popup leads to activate, which informs the old
// window and then the new one; SetFocus and the capture functions work on their own variables.
// Visibility and enabling live in the Window records instead. New state is stored before messages
// go out, so a window procedure that asks back, or changes things again, already meets the new
// value.
HWND activated = nullptr;
HWND focus_window = nullptr;
HWND capture_window = nullptr;

// The window that loses the activation hears of it first, its frame before its client.
void tell_activation(HWND handle, bool active, HWND other) {
  SendMessageA(handle, WM_NCACTIVATE, active, 0);
  SendMessageA(handle, WM_ACTIVATE, active, reinterpret_cast<LPARAM>(other));
}

}  // namespace

HWND active_window() { return activated; }

void activate(HWND handle) {
  if (activated == handle) return;
  HWND previous = activated;
  activated = handle;
  if (previous) {
    tell_activation(previous, false, handle);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, previous, OBJID_WINDOW, CHILDID_SELF);
  }
  // With no successor there is nothing to activate, and the keyboard focus is given up too.
  if (handle == nullptr) {
    SetFocus(nullptr);
    return;
  }
  if (Window* window = window_of(handle); window && window->shown_as) display()->activate_window(window->shown_as);
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, handle, OBJID_WINDOW, CHILDID_SELF);
  tell_activation(handle, true, previous);
}

// The capture goes through ReleaseCapture because the display's pointer grab must end as well;
// focus and activation are just cleared, without messages.
void forget_from_thread(HWND handle) {
  if (capture_window == handle) ReleaseCapture();
  if (focus_window == handle) focus_window = nullptr;
  if (activated == handle) activated = nullptr;
}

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
  // This does not depend on was_visible: showing a window that is already visible still activates
  // it.
  if (show && is_top_level(*window) && !is_popup(*window)) activate(handle);
  // Handlers run by the activation may have destroyed the window, so the handle is looked up again
  // and the old pointer is not used.
  if (show && !was_visible && window_of(handle)) paint_frame_and_erase(handle);
  return was_visible;
}

BOOL WINAPI IsWindowVisible(HWND handle) {
  // One hidden ancestor hides the window, even if its own flag is set.
  for (Window* window = window_of(handle); window; window = window_of(window->parent))
    if (!window->visible) return FALSE;
  // An unknown handle skips the loop and must not count as visible.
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
  // An unknown handle leaves the focus where it is; null is accepted and clears it.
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
