// The main window: opened at its fixed place with the configured client
// size (and, for plenion, colour), served until the user asks to close it.
#include "app/main_window.h"

#include "app/background.h"
#include "services/fatal_exit.h"
#include "services/window_services.h"

namespace {

constexpr long kMainWindowNumber = 0;
constexpr int kLeft = 100;
constexpr int kTop = 200;
constexpr DWORD kMainWindowFlags = WS_CAPTION | WS_SYSMENU;

}  // namespace

void run_main_window(const WindowSettings& settings, const ProgramConstants& program) {
  HWND window = open_window(kMainWindowNumber, kLeft, kTop, settings.client_width, settings.client_height,
                            kMainWindowFlags, program.window_title);
  // Without a window no close request can ever come.
  if (window == nullptr) fail_with_message("Cannot create main window!");
  if (program.has_background) apply_window_background(window, settings);
  while (wait_window_event() != kCloseEvent) {
  }
  if (program.has_background) release_window_background();
}
