// The non-client area: frame and caption metrics shared by AdjustWindowRect,
// hit-testing and drawing; the caption's buttons and the move loop that the
// default window procedure runs.
#pragma once

#include <windows.h>

struct Window;

// Width of the frame and caption on each side of the client area.
RECT nonclient_insets(DWORD style, DWORD ex_style);

// The caption's pieces, in the window's own outer coordinates; empty when
// the window has no such piece.
struct CaptionLayout {
  RECT caption;
  RECT icon;
  RECT close_box;
  RECT title;
};
CaptionLayout caption_layout(const Window& window);

LRESULT nonclient_hit_test(const Window& window, POINT screen);
// Draws the frame and caption where `region` (screen coordinates) lies.
void paint_nonclient(HWND window, HRGN region);
void nonclient_button_down(HWND window, WPARAM hit, POINT screen);
void nonclient_double_click(HWND window, WPARAM hit);
void system_command(HWND window, WPARAM command, LPARAM position);
