// The main window on the in-memory display: what open_window makes, and the
// loop that only a close request ends.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/window_services.h"
#include "platform/null_display.h"

namespace {

const Deliverable kBrevion{"brevion.lua", "Lua brevion Example", false};

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    use_null_display();
    init_window_services();
  }
  void TearDown() override { close_all_windows(); }
};

TEST_F(MainWindowTest, CloseRequestEndsTheLoopAndLeavesTheWindowOpen) {
  HWND seen = nullptr;
  null_display_script({[&] {
    seen = GetForegroundWindow();
    close_requested(seen);
  }});
  run_main_window({640, 480}, kBrevion);
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(IsWindow(seen));
  RECT outer, client;
  GetWindowRect(seen, &outer);
  GetClientRect(seen, &client);
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.top, 200);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
}

}  // namespace
