// The X11 backend's failures on a private Xvfb: a server that cannot be
// reached, and windows X refuses, made to happen through the linker's
// --wrap seam on XOpenDisplay and XCreateWindow.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/x_server.h"
#include "platform/display.h"

// Xlib's names for its connection and windows are the stand-in's own too.
#define Display XDisplay
#define Window XWindow
#include <X11/Xlib.h>
#undef Display
#undef Window

namespace {

bool refuse_connection = false;
// Which XCreateWindow call of the next window fails (1: the frame, 2: the
// client area), and how: 0 fails nothing.
int failing_call = 0;
bool fail_with_x_error = false;
int calls_so_far = 0;

}  // namespace

extern "C" {
XDisplay* __real_XOpenDisplay(const char* name);
XWindow __real_XCreateWindow(XDisplay*, XWindow, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,
                             unsigned long, XSetWindowAttributes*);

XDisplay* __wrap_XOpenDisplay(const char* name) { return refuse_connection ? nullptr : __real_XOpenDisplay(name); }

// A refused window either comes back as None, or as an id whose request the
// server rejects later (a parent that does not exist), as a real failure would.
XWindow __wrap_XCreateWindow(XDisplay* x, XWindow parent, int left, int top, unsigned width, unsigned height,
                             unsigned border, int depth, unsigned window_class, Visual* visual, unsigned long mask,
                             XSetWindowAttributes* attributes) {
  if (++calls_so_far == failing_call) {
    if (!fail_with_x_error) return None;
    parent = 0x1FFFFFFF;
  }
  return __real_XCreateWindow(x, parent, left, top, width, height, border, depth, window_class, visual, mask,
                              attributes);
}
}

namespace {

LRESULT CALLBACK plain_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

class X11DisplayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("DISPLAY", e2e::x_server().display_name().c_str(), 1);
    WNDCLASSA fields{};
    fields.lpfnWndProc = plain_procedure;
    fields.lpszClassName = "X11DisplayTest";
    RegisterClassA(&fields);
    use_display(open_x11_display());
  }

  static HWND create_window() {
    calls_so_far = 0;
    return CreateWindowExA(0, "X11DisplayTest", "test", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 200, 200, 100,
                           nullptr, nullptr, nullptr, nullptr);
  }

  void TearDown() override { failing_call = 0; }
};

TEST_F(X11DisplayTest, UnreachableServerGivesNoDisplay) {
  refuse_connection = true;
  EXPECT_EQ(open_x11_display(), nullptr);
  refuse_connection = false;
}

struct Refusal {
  const char* name;
  int failing_call;
  bool with_x_error;
};

class RefusedWindowTest : public X11DisplayTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedWindowTest, CreateWindowReturnsNullAndTheNextWindowIsMade) {
  ASSERT_NE(display(), nullptr);
  failing_call = GetParam().failing_call;
  fail_with_x_error = GetParam().with_x_error;
  EXPECT_EQ(create_window(), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);

  failing_call = 0;
  HWND window = create_window();
  ASSERT_NE(window, nullptr);
  DestroyWindow(window);
}

const Refusal kRefusals[] = {
    {"frame_refused", 1, false},
    {"client_area_refused", 2, false},
    {"frame_rejected_by_the_server", 1, true},
    {"client_area_rejected_by_the_server", 2, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, RefusedWindowTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
