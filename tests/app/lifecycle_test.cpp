// The program's life: the message box that disables the program's windows
// while it shows, and the fatal-error exit with status 1.
#include "app/lifecycle.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/window_services.h"
#include "platform/null_display.h"

namespace {

// open_window adds WS_VISIBLE to these flags itself, so a window made straight through
// CreateWindowExA stays hidden unless the test adds that flag.
constexpr DWORD kMainFlags = WS_CAPTION | WS_SYSMENU;

class ShowMessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    use_null_display();
    init_window_services();
  }
  // These two windows are not in open_window's map, so close_all_windows would miss them. They go
  // first because a window class cannot be unregistered while a window of it exists.
  void TearDown() override {
    DestroyWindow(hidden_);
    DestroyWindow(disabled_);
    close_all_windows();
  }
  HWND hidden_ = nullptr;
  HWND disabled_ = nullptr;
};

TEST_F(ShowMessageBoxTest, DisablesTheVisibleEnabledWindowsOnlyWhileItShows) {
  HWND other = open_window(1, 600, 200, 100, 100, kMainFlags, "other");
  // Uses the class that open_window(1, ...) has just registered, so that call has to come first.
  disabled_ = CreateWindowExA(0, "WindowClass_1", "disabled", kMainFlags | WS_VISIBLE | WS_DISABLED, 0, 0, 50, 50,
                              nullptr, nullptr, nullptr, nullptr);
  hidden_ = CreateWindowExA(0, "WindowClass_1", "hidden", kMainFlags, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND main = open_window(0, 100, 200, 400, 300, kMainFlags, "main");
  ASSERT_TRUE(other && disabled_ && hidden_ && main);

  struct Seen {
    bool main, other, disabled, hidden;
  } during{};
  HWND owner = nullptr;
  // Queued before the call because show_message_box returns only once the box is answered. The
  // step copies the states out while the box is up, then presses Return to end it.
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
  // Only windows that were enabled at the start are collected, so the second loop does not enable
  // this one.
  EXPECT_FALSE(IsWindowEnabled(disabled_)) << "a window disabled before the box stays disabled";
  EXPECT_TRUE(IsWindowEnabled(hidden_));
}

TEST_F(ShowMessageBoxTest, WithoutWindowsTheBoxHasNoOwner) {
  // Starts as a non-null value so that the nullptr expected below can only come from the step
  // having run.
  HWND owner = reinterpret_cast<HWND>(1);
  null_display_script({[&] {
    HWND box = GetForegroundWindow();
    owner = GetParent(box);
    // In a box whose only button is OK, Escape also answers IDOK.
    queue_key_input(box, VK_ESCAPE, true, {}, 0);
  }});
  EXPECT_EQ(show_message_box("Error", "text"), IDOK);
  EXPECT_EQ(owner, nullptr);
}

const Deliverable kBrevion{"brevion.lua", "Lua brevion Example", false};

// The statement runs in a child process that ends through end_program(1). Without a display the
// box's title and text arrive on stderr, which the pattern is matched against.
TEST(LifecycleDeathTest, FailWithMessageEndsWithStatusOneAfterTheMessage) {
  EXPECT_EXIT(
      {
        use_display(nullptr);
        fail_with_message("Invalid configuration file!");
      },
      testing::ExitedWithCode(1), "^Error: Invalid configuration file!\n$");
}

TEST(LifecycleDeathTest, MainWindowThatCannotBeMadeEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        use_display(nullptr);
        init_window_services();
        run_main_window({640, 480}, kBrevion);
      },
      testing::ExitedWithCode(1), "^Error: Cannot create main window!\n$");
}

// With a display that cannot make the window, the message shows in the box.
TEST(LifecycleDeathTest, MainWindowThatCannotBeMadeIsReportedInTheBox) {
  // Only the next window fails, so the box can still be made. The child's variables are lost to
  // the parent, so the step prints the sentence to stderr for the pattern.
  EXPECT_EXIT(
      {
        use_null_display();
        init_window_services();
        null_display_fail_next_window();
        null_display_script({[] {
          HWND box = GetForegroundWindow();
          char text[64] = "";
          // The sentence's control has the ID 0xFFFF, which is -1 in 16 bits.
          GetWindowTextA(GetDlgItem(box, -1), text, sizeof text);
          std::fprintf(stderr, "box shows: %s\n", text);
          queue_key_input(box, VK_RETURN, true, {}, 0);
        }});
        run_main_window({640, 480}, kBrevion);
      },
      testing::ExitedWithCode(1), "^box shows: Cannot create main window!\n$");
}

}  // namespace
