// The program's life: start-up, the configuration, the main window and the
// orderly end; and the fatal-error exit with its message box.
#include "app/lifecycle.h"

#include <vector>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/window_services.h"
#include "config/window_config.h"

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

void run_program(const Deliverable& deliverable, const char* command_line) {
  answer_help_or_version(deliverable, command_line);
  init_window_services();
  WindowSettings settings = load_window_config(deliverable.config_file, deliverable.has_background);
  run_main_window(settings, deliverable);
  end_program(0);
}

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

void end_program(UINT exit_status) {
  close_all_windows();
  ExitProcess(exit_status);
}
