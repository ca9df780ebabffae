// Posting, taking, translating and dispatching messages. Taking blocks on the
// display when nothing is queued, so an idle program uses no processor time.
#include "message_queue.h"

#include <deque>

#include "display.h"
#include "display_backend.h"
#include "input.h"
#include "window.h"

namespace {

std::deque<MSG>& posted() {
  static std::deque<MSG> queue;
  return queue;
}

// A window that waits for painting gets WM_PAINT once nothing else is queued.
HWND window_to_paint() {
  for (HWND handle : all_windows()) {
    const Window* window = window_of(handle);
    if (window && needs_paint(*window) && IsWindowVisible(handle)) return handle;
  }
  return nullptr;
}

char character_of(WPARAM key, bool shift) {
  if (key >= 'A' && key <= 'Z') return static_cast<char>(shift ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9') return static_cast<char>(key);
  switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    default: return 0;
  }
}

}  // namespace

void post_message(const MSG& message) { posted().push_back(message); }

bool message_waiting() { return !posted().empty() || input_waiting() || window_to_paint() != nullptr; }

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  if (handle != nullptr && window_of(handle) == nullptr) return FALSE;
  post_message({handle, message, wparam, lparam, last_input_time(), last_input_position()});
  return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG message, HWND, UINT, UINT) {
  for (;;) {
    if (!posted().empty()) {
      *message = posted().front();
      posted().pop_front();
      return message->message != WM_QUIT;
    }
    if (next_input_message(message)) return TRUE;
    if (HWND handle = window_to_paint()) {
      *message = {handle, WM_PAINT, 0, 0, last_input_time(), last_input_position()};
      return TRUE;
    }
    const Display* backend = display();
    if (backend == nullptr) return -1;  // nothing can ever arrive
    backend->wait_events();
  }
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* window = window_of(handle);
  return window ? window->procedure(handle, message, wparam, lparam) : 0;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
  return message ? SendMessageA(message->hwnd, message->message, message->wParam, message->lParam) : 0;
}

BOOL WINAPI TranslateMessage(const MSG* message) {
  if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
  char character = character_of(message->wParam, shift_held());
  if (character == 0) return FALSE;
  UINT char_message = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  post_message({message->hwnd, char_message, static_cast<WPARAM>(static_cast<unsigned char>(character)),
                message->lParam, message->time, message->pt});
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND handle, const RECT* area, BOOL erase) {
  Window* window = window_of(handle);
  if (window == nullptr) return FALSE;
  invalidate(*window, area, erase, false);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND handle, const RECT* area) {
  Window* window = window_of(handle);
  if (window == nullptr) return FALSE;
  validate(*window, area);
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND handle) {
  Window* window = window_of(handle);
  if (window == nullptr) return FALSE;
  if (needs_paint(*window) && IsWindowVisible(handle)) SendMessageA(handle, WM_PAINT, 0, 0);
  return TRUE;
}
