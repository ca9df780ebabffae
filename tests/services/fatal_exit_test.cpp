// The program's exits: the message box that disables the program's windows
// while it shows, and the fatal-error exit with status 1.
#include "services/fatal_exit.h"

#include <gtest/gtest.h>

#include "display.h"
#include "driver.h"
#include "null_display.h"
#include "services/window_services.h"

namespace {

// Checks the message box and the fatal exit from outside, by what they do to windows, return
// values and the process. A script given to the null display runs while show_message_box is
// blocking, records what it sees in the test's locals and queues the key that answers the box. The
// assertions on those records follow once the call has returned.
constexpr DWORD kMainFlags = WS_CAPTION | WS_SYSMENU;

class ShowMessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    use_null_display();
    init_window_services();
  }
  void TearDown() override {
    DestroyWindow(hidden_);
    DestroyWindow(disabled_);
    close_all_windows();
  }
  // Members rather than locals, so that TearDown destroys them even when an assertion ends the
  // test early.
  HWND hidden_ = nullptr;
  HWND disabled_ = nullptr;
};

TEST_F(ShowMessageBoxTest, DisablesTheVisibleEnabledWindowsOnlyWhileItShows) {
  HWND other = open_window(1, 600, 200, 100, 100, kMainFlags, "other");
  disabled_ = CreateWindowExA(0, "WindowClass_1", "disabled", kMainFlags | WS_VISIBLE | WS_DISABLED, 0, 0, 50, 50,
                              nullptr, nullptr, nullptr, nullptr);
  hidden_ = CreateWindowExA(0, "WindowClass_1", "hidden", kMainFlags, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // Opened last, which makes it the foreground window that the box should take as its owner.
  HWND main = open_window(0, 100, 200, 400, 300, kMainFlags, "main");
  ASSERT_TRUE(other && disabled_ && hidden_ && main);

  struct Seen {
    bool main, other, disabled, hidden;
  } during{};
  HWND owner = nullptr;
  // Must be set before the call below, which blocks until the queued Return closes the box.
  null_display_script({[&] {
    HWND box = GetForegroundWindow();
    owner = GetParent(box);
    during = {bool(IsWindowEnabled(main)), bool(IsWindowEnabled(other)), bool(IsWindowEnabled(disabled_)),
              bool(IsWindowEnabled(hidden_))};
    queue_key_input(box, VK_RETURN, true, {}, 0);
  }});
  EXPECT_EQ(show_message_box("Error", "Invalid configuration file!"), IDOK);

  EXPECT_EQ(owner, main) << "the box belongs to the program's foreground window";
  EXPECT_FALSE(during.main);
  EXPECT_FALSE(during.other);
  EXPECT_FALSE(during.disabled);
  EXPECT_TRUE(during.hidden) << "a hidden window is left alone";
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_FALSE(IsWindowEnabled(disabled_)) << "a window disabled before the box stays disabled";
  EXPECT_TRUE(IsWindowEnabled(hidden_));
}

TEST_F(ShowMessageBoxTest, WithoutWindowsTheBoxHasNoOwner) {
  // Starts as a non-null value, so the final check fails if the script never runs.
  HWND owner = reinterpret_cast<HWND>(1);
  null_display_script({[&] {
    HWND box = GetForegroundWindow();
    owner = GetParent(box);
    queue_key_input(box, VK_ESCAPE, true, {}, 0);
  }});
  EXPECT_EQ(show_message_box("Error", "text"), IDOK);
  EXPECT_EQ(owner, nullptr);
}

TEST(FatalExitDeathTest, FailWithMessageEndsWithStatusOneAfterTheMessage) {
  // The statement runs in a child process, so its exit leaves the test runner alive. The pattern
  // is matched against stderr, and its anchors admit no other output.
  EXPECT_EXIT(
      {
        use_display(nullptr);
        fail_with_message("Invalid configuration file!");
      },
      testing::ExitedWithCode(1), "^Error: Invalid configuration file!\n$");
}

}  // namespace
