// A window whose procedure writes every message it receives to a log, so
// that message sequences can be checked against tables, and the message loop
// that plays a test's input script on the in-memory display.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "frame_metrics.h"

// One line per message, such as "WM_LBUTTONDOWN 10,20" or "WM_SYSCOMMAND SC_CLOSE".
std::string describe_message(UINT message, WPARAM wparam, LPARAM lparam);
// What the logging procedure received for `window`, oldest first.
std::vector<std::string> log_of(HWND window);
// Everything the logging procedure received, for whichever window.
std::vector<std::string> whole_log();
void clear_message_log();
// The logging procedure refuses creation when it receives this message
// (WM_NCCREATE or WM_CREATE); 0 refuses nothing.
void refuse_creation_on(UINT message);
// The logging procedure destroys the window that receives this message, as
// it receives it; 0 destroys none.
void destroy_window_on(UINT message);
// The logging procedure takes WM_CLOSE without destroying the window, as the
// programs' own procedure does.
void keep_window_on_close(bool keep);
LRESULT CALLBACK logging_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Runs a message loop that plays `steps`, one each time the loop would
// block, and ends once they are all played.
void play(std::vector<std::function<void()>> steps);

std::string class_name_of(HWND window);
std::string text_of(HWND window);
// The live top-level window of that class, or null.
HWND find_top_level(const char* class_name);
std::vector<HWND> top_levels();
std::vector<HWND> children_of(HWND parent);
// Every top-level window that a test left behind.
void destroy_all_windows();

// One logged window, as the programs make theirs: WS_CAPTION | WS_SYSMENU,
// outer corner at (100, 200), a 400 x 300 client area, already painted once.
class LoggedWindowTest : public testing::Test {
 public:
  static constexpr const char* kClassName = "LoggedWindow";
  static constexpr COLORREF kBrushColor = 0x00123456;
  static constexpr LONG kLeft = 100;
  static constexpr LONG kTop = 200;
  static constexpr LONG kClientWidth = 400;
  static constexpr LONG kClientHeight = 300;
  // Screen points on the frame's pieces.
  static constexpr POINT kClientOrigin{kLeft + frame_metrics::kEdge, kTop + frame_metrics::kClientTop};
  static constexpr POINT kOnCloseBox{
      kLeft + frame_metrics::outer_width(kClientWidth) - frame_metrics::kCloseBoxCentreFromRight,
      kTop + frame_metrics::kCloseBoxCentreY};
  static constexpr POINT kOnIcon{kLeft + frame_metrics::kIconCentreX, kTop + frame_metrics::kCaptionMiddle};
  static constexpr POINT kOnCaption{kLeft + 150, kTop + frame_metrics::kCaptionMiddle};
  static POINT client_point(LONG x, LONG y) { return {kClientOrigin.x + x, kClientOrigin.y + y}; }

 protected:
  void SetUp() override;
  void TearDown() override;
  HWND create_logged_window(DWORD style);

  UINT class_style_ = 0;
  HBRUSH brush_ = nullptr;
  HWND window_ = nullptr;
};

// Raw input as a backend hands it over; the window is where the backend saw it.
void press(HWND window, POINT at, DWORD time);
void release(HWND window, POINT at, DWORD time);
void click(HWND window, POINT at, DWORD time);
void move_pointer(HWND window, POINT at, DWORD time);
void key_down(HWND window, UINT key, bool alt = false);
void key_up(HWND window, UINT key, bool alt = false);
void tap_key(HWND window, UINT key, bool alt = false);
// Alt+Space, which opens the window menu.
void alt_space(HWND window);
