// The program's exits: the message box that disables the program's windows
// while it shows, the fatal-error exit, the end for want of memory and the
// orderly end.
#include "services/fatal_exit.h"

#include <cstdio>
#include <new>
#include <vector>

#include "services/window_services.h"

namespace {

// Collects the calling thread's top-level windows that are visible and enabled.
BOOL CALLBACK collect_enabled_window(HWND window, LPARAM windows) {
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() && IsWindowVisible(window) &&
      IsWindowEnabled(window))
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

HWND owner_for_box() {
  HWND foreground = GetForegroundWindow();
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  return foreground != nullptr && process == GetCurrentProcessId() ? foreground : nullptr;
}

}  // namespace

int show_message_box(const char* title, const char* text) {
  std::vector<HWND> disabled;
  EnumWindows(collect_enabled_window, reinterpret_cast<LPARAM>(&disabled));
  for (HWND window : disabled) EnableWindow(window, FALSE);
  int result = MessageBoxA(owner_for_box(), text, title, MB_OK);
  for (HWND window : disabled) EnableWindow(window, TRUE);
  return result;
}

void fail_with_message(const char* text) {
  show_message_box("Error", text);
  end_program(1);
}

void fail_out_of_memory() {
  if (std::new_handler handler = std::get_new_handler()) handler();
  throw std::bad_alloc();
}

// Windows' ExitProcess does not promise to flush the C library's buffers, so
// what the program and its script wrote is flushed here.
void end_program(UINT exit_status) {
  close_all_windows();
  std::fflush(nullptr);
  ExitProcess(exit_status);
}
