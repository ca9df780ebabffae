// brevion's main window on a real X server: its client-area window and
// hints; the window menu's Close clicked, and what must not end it; caption
// drags; repaint after cover.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/frame.h"
#include "harness/session.h"
#include "harness/x_server.h"

namespace e2e {
namespace {

constexpr Rgb kButtonFace{240, 240, 240};
constexpr Rgb kCoverColour{255, 0, 255};
constexpr Rgb kInactiveCaption{128, 128, 128};

class MainWindow : public testing::Test {
 protected:
  // Starts brevion and waits until its window is shown and has the focus.
  Window show(const std::string& config) {
    program_ = start_shown(Program::brevion, config);
    Window top = wait_for_window(*program_, window_title(Program::brevion));
    x_.wait_for_focus(top);
    return top;
  }

  // The viewable children of a top-level: the client area alone.
  std::vector<Window> shown_children(Window top) const {
    std::vector<Window> shown;
    for (Window child : x_.children(top))
      if (x_.viewable(child)) shown.push_back(child);
    return shown;
  }

  void expect_client_colour(Rect client, Rgb colour) const {
    Image image;
    if (!eventually([&] { return (image = x_.capture(client)).all(colour); }))
      ADD_FAILURE() << "client area: " << image.mismatch(colour) << " (saved " << save_for_inspection(image, "client")
                    << ")";
  }

  // Proof that the program has handled all input sent so far and still runs:
  // a caption drag it must follow, sent after everything else.
  void expect_still_serving(Window top) {
    pause_for(600ms);  // past the double-click time, so no earlier click pairs with the drag's
    ASSERT_TRUE(program_->running()) << "the program ended with status " << testing::PrintToString(program_->wait());
    Rect before = x_.geometry(top);
    Point grip = frame::caption_grip(before);
    grip.x -= 40;
    x_.drag(grip, {grip.x + 25, grip.y + 15});
    Point moved{before.x + 25, before.y + 15};
    EXPECT_TRUE(eventually([&] {
      Rect now = x_.geometry(top);
      return Point{now.x, now.y} == moved;
    })) << "the window stayed at "
        << testing::PrintToString(x_.geometry(top)) << " after a drag";
    EXPECT_TRUE(program_->running());
  }

  void close_and_expect_status_zero(Window top) {
    x_.send_delete_window(top);
    EXPECT_EQ(program_->wait(), ExitStatus::code(0));
  }

  XClient& x_ = x_client();
  std::unique_ptr<RunningProgram> program_;
};

// ---- Geometry and pixels (the README's sizes run in readme_test.cpp) -------

// The client area is a window of its own inside the frame, with no name for
// a window manager to show.
TEST_F(MainWindow, ClientAreaIsOneUnnamedChildWindowInTheFrame) {
  Window top = show(size_config(400, 300));
  std::vector<Window> children = shown_children(top);
  ASSERT_EQ(children.size(), 1u) << "one client-area window";
  Rect client = x_.geometry(children[0]);
  EXPECT_EQ(client, (Rect{frame::kMainWindowCorner.x + frame::kClientOffset.x,
                          frame::kMainWindowCorner.y + frame::kClientOffset.y, 400, 300}));
  EXPECT_EQ(x_.wm_name(children[0]), std::nullopt) << "the client-area window carries no name";
  expect_client_colour(client, kButtonFace);
  close_and_expect_status_zero(top);
}

// ---- What a window manager reads -----------------------------------------

TEST_F(MainWindow, TellsAWindowManagerItsNameClassPlaceAndNeeds) {
  Window top = show(size_config(640, 480));
  const int outer_width = frame::outer_width(640), outer_height = frame::outer_height(480);

  EXPECT_EQ(x_.wm_name(top), "Lua brevion Example");
  EXPECT_EQ(x_.net_wm_name(top), "Lua brevion Example");
  std::optional<WmClass> wm_class = x_.wm_class(top);
  ASSERT_TRUE(wm_class);
  EXPECT_EQ(wm_class->class_name, "WindowClass_0");
  EXPECT_EQ(x_.net_wm_pid(top), program_->pid());
  char host[256] = "";
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(x_.wm_client_machine(top), host) << "a process id names a process on this machine only";
  std::vector<std::string> protocols = x_.protocols(top);
  EXPECT_NE(std::find(protocols.begin(), protocols.end(), "WM_DELETE_WINDOW"), protocols.end());

  std::optional<SizeHints> size = x_.normal_hints(top);
  ASSERT_TRUE(size) << "WM_NORMAL_HINTS";
  EXPECT_TRUE(size->user_position);
  ASSERT_TRUE(size->has_min_size);
  ASSERT_TRUE(size->has_max_size);
  EXPECT_EQ(size->min_width, outer_width);
  EXPECT_EQ(size->min_height, outer_height);
  EXPECT_EQ(size->max_width, outer_width);
  EXPECT_EQ(size->max_height, outer_height);

  std::optional<WmHints> wm = x_.wm_hints(top);
  ASSERT_TRUE(wm) << "WM_HINTS";
  EXPECT_TRUE(wm->has_input && wm->input);

  std::optional<MotifHints> motif = x_.motif_hints(top);
  ASSERT_TRUE(motif) << "_MOTIF_WM_HINTS";
  EXPECT_TRUE(motif->flags & kMotifDecorationsFlag);
  EXPECT_EQ(motif->decorations, 0u);
  EXPECT_FALSE(x_.override_redirect(top)) << "a window manager may still manage it";
}

// The arrow comes once the window shows, and the client area shows its frame's.
TEST_F(MainWindow, ShowsTheArrowOverItsFrameAndClientArea) {
  Window top = show(size_config(640, 480));
  Rect outer = x_.geometry(top);
  CursorImage servers = x_.cursor_at({outer.x - 50, outer.y});
  CursorImage on_caption;
  EXPECT_TRUE(eventually([&] { return (on_caption = x_.cursor_at(frame::caption_grip(outer))) != servers; }))
      << "the caption shows the server's default cursor";
  EXPECT_EQ(x_.cursor_at(frame::client(outer).centre()), on_caption);
  close_and_expect_status_zero(top);
}

// ---- Ways to end it (the README's ways run in readme_test.cpp) ----------

using Action = std::function<void(XClient&, Window top)>;

struct InputCase {
  const char* name;
  Action act;
};
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }
std::string case_name(const testing::TestParamInfo<InputCase>& info) { return info.param.name; }

Window open_menu_by_icon(XClient& x, Window top) {
  std::vector<Window> before = x.top_levels();
  x.click(frame::icon(x.geometry(top)).centre());
  return wait_for_new_top_level(before);
}

// The menu holds six items and a separator of 8 pixels inside a three-pixel
// edge; Close is the last item.
Point close_item_of(const Rect& menu) {
  constexpr int kEdge = 3, kSeparator = 8, kItems = 6;
  int item_height = (menu.height - 2 * kEdge - kSeparator) / kItems;
  return {menu.x + menu.width / 2, menu.y + menu.height - kEdge - item_height / 2};
}

TEST_F(MainWindow, ClickOnTheWindowMenusCloseEndsItWithStatusZero) {
  Window top = show(size_config(640, 480));
  Window menu = open_menu_by_icon(x_, top);
  x_.click(close_item_of(x_.geometry(menu)));
  EXPECT_EQ(program_->wait(), ExitStatus::code(0));
  EXPECT_EQ(program_->standard_error(), "");
}

// Home and End from the keyboard's keys and the keypad's (Num Lock off): End
// reaches Close; Home reaches Restore, from which Up wraps round to Close.
const std::vector<InputCase> kMenuKeysThatClose = {
    {"end_enter",
     [](XClient& x, Window) {
       open_window_menu_by_keyboard(x);
       x.tap("End");
       x.tap("Return");
     }},
    {"home_up_enter",
     [](XClient& x, Window) {
       open_window_menu_by_keyboard(x);
       x.tap("Down");
       x.tap("Home");
       x.tap("Up");
       x.tap("Return");
     }},
    {"keypad_end_enter",
     [](XClient& x, Window) {
       open_window_menu_by_keyboard(x);
       x.tap("KP_End");
       x.tap("KP_Enter");
     }},
    {"keypad_home_up_enter",
     [](XClient& x, Window) {
       open_window_menu_by_keyboard(x);
       x.tap("KP_Down");
       x.tap("KP_Home");
       x.tap("KP_Up");
       x.tap("KP_Enter");
     }},
};

class WindowMenuKeysClose : public MainWindow, public testing::WithParamInterface<InputCase> {};

TEST_P(WindowMenuKeysClose, EndsItWithStatusZero) {
  Window top = show(size_config(640, 480));
  GetParam().act(x_, top);
  EXPECT_EQ(program_->wait(), ExitStatus::code(0));
  EXPECT_EQ(program_->standard_error(), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowMenuKeysClose, testing::ValuesIn(kMenuKeysThatClose), case_name);

// ---- Input that must not end it ------------------------------------------

const std::vector<InputCase> kHarmlessInputs = {
    {"click_in_client", [](XClient& x, Window top) { x.click(frame::client(x.geometry(top)).centre()); }},
    {"right_click_in_client", [](XClient& x, Window top) { x.click(frame::client(x.geometry(top)).centre(), 3); }},
    {"double_click_in_client", [](XClient& x, Window top) { x.double_click(frame::client(x.geometry(top)).centre()); }},
    {"typing",
     [](XClient& x, Window) {
       x.type("hello world");
       x.tap("Return");
       x.tap("Escape");
       x.tap("Tab");
     }},
    {"f4_without_alt", [](XClient& x, Window) { x.tap("F4"); }},
    {"click_on_caption", [](XClient& x, Window top) { x.click(frame::caption_grip(x.geometry(top))); }},
    {"click_on_bottom_frame",
     [](XClient& x, Window top) {
       Rect outer = x.geometry(top);
       x.click({outer.x + outer.width / 2, outer.y + outer.height - 2});
     }},
    {"close_box_released_elsewhere",
     [](XClient& x, Window top) {
       Rect outer = x.geometry(top);
       x.drag(frame::close_box(outer).centre(), frame::client(outer).centre());
     }},
    // The close box's loop takes no keys: Enter waits until the button is up.
    {"enter_while_the_close_box_is_held",
     [](XClient& x, Window top) {
       Rect outer = x.geometry(top);
       x.move_pointer(frame::close_box(outer).centre());
       x.button(1, true);
       x.tap("Return");
       x.move_pointer(frame::client(outer).centre());
       x.button(1, false);
     }},
    // The highlight starts on Restore, which is greyed: Enter chooses nothing.
    {"window_menu_enter",
     [](XClient& x, Window) {
       Window menu = open_window_menu_by_keyboard(x);
       x.tap("Return");
       EXPECT_TRUE(eventually([&] { return !x.viewable(menu); })) << "the window menu stayed open";
     }},
    // With Num Lock on the keypad's 8 is no Up: greyed Restore stays chosen.
    {"window_menu_keypad_with_num_lock",
     [](XClient& x, Window) {
       Window menu = open_window_menu_by_keyboard(x);
       x.tap("Num_Lock");
       x.tap("KP_Up");
       x.tap("KP_Enter");
       x.tap("Num_Lock");
       EXPECT_TRUE(eventually([&] { return !x.viewable(menu); })) << "the window menu stayed open";
     }},
    {"window_menu_escape",
     [](XClient& x, Window) {
       Window menu = open_window_menu_by_keyboard(x);
       x.tap("Escape");
       EXPECT_TRUE(eventually([&] { return !x.viewable(menu); })) << "the window menu stayed open";
     }},
    {"window_menu_click_outside",
     [](XClient& x, Window top) {
       Window menu = open_menu_by_icon(x, top);
       pause_for(600ms);  // not a double click on the icon
       x.click(frame::client(x.geometry(top)).centre());
       EXPECT_TRUE(eventually([&] { return !x.viewable(menu); })) << "the window menu stayed open";
     }},
};

class MainWindowKeptOpenBy : public MainWindow, public testing::WithParamInterface<InputCase> {};

TEST_P(MainWindowKeptOpenBy, StillRunsAfterwards) {
  Window top = show(size_config(640, 480));
  GetParam().act(x_, top);
  expect_still_serving(top);
  close_and_expect_status_zero(top);
}

INSTANTIATE_TEST_SUITE_P(Inputs, MainWindowKeptOpenBy, testing::ValuesIn(kHarmlessInputs), case_name);

// Two programs and no window manager: a click into the window that is not
// active activates it and gives it the keyboard, so Alt+F4 then closes it
// and not the other.
TEST_F(MainWindow, ClickIntoTheOtherProgramsWindowGivesItTheKeyboard) {
  Window first = show(size_config(640, 480));
  std::unique_ptr<RunningProgram> second = start_shown(Program::brevion, size_config(200, 100));
  Window second_top = wait_for_window(*second, window_title(Program::brevion));
  x_.wait_for_focus(second_top);
  x_.click(frame::client(x_.geometry(first)).centre());  // clear of the smaller second window
  x_.wait_for_focus(first);
  // The caption of the window that lost the activation turns grey, right of its title.
  Rect second_outer = x_.geometry(second_top);
  Rect caption_piece{second_outer.x + second_outer.width - 30, second_outer.y + 4, 4, 4};
  EXPECT_TRUE(eventually([&] { return x_.capture(caption_piece).all(kInactiveCaption); }))
      << "the inactive caption: " << x_.capture(caption_piece).mismatch(kInactiveCaption);
  x_.chord({"Alt_L", "F4"});
  EXPECT_EQ(program_->wait(), ExitStatus::code(0));
  EXPECT_TRUE(second->running()) << "Alt+F4 closed the window that was not clicked";
  x_.send_delete_window(second_top);
  EXPECT_EQ(second->wait(), ExitStatus::code(0));
}

// Move from the window menu, chosen and steered with the keypad's arrows and
// Enter (Num Lock off), moves it by one step of 8 pixels each way.
TEST_F(MainWindow, KeypadMovesItFromTheWindowMenu) {
  Window top = show(size_config(640, 480));
  Rect before = x_.geometry(top);
  Window menu = open_window_menu_by_keyboard(x_);
  x_.tap("KP_Down");  // from Restore to Move
  x_.tap("KP_Enter");
  EXPECT_TRUE(eventually([&] { return !x_.viewable(menu); })) << "the window menu stayed open";
  x_.tap("KP_Right");
  x_.tap("KP_Down");
  x_.tap("KP_Enter");
  Rect expected{before.x + 8, before.y + 8, before.width, before.height};
  EXPECT_TRUE(eventually([&] { return x_.geometry(top) == expected; }))
      << "the window is at " << testing::PrintToString(x_.geometry(top)) << ", not "
      << testing::PrintToString(expected);
  expect_still_serving(top);
  close_and_expect_status_zero(top);
}

// ---- A keyboard remapped while it runs -------------------------------------

// Two keys swap their keysyms once the program has read the keymap; the case
// then presses the key that now carries the first keysym, which must close.
struct RemapCase {
  const char* name;
  const char* keysym;
  const char* other;
  std::function<void(XClient&, unsigned now_carrying_keysym)> act;
};
void PrintTo(const RemapCase& c, std::ostream* out) { *out << c.name; }

const std::vector<RemapCase> kRemaps = {
    {"alt_f4_on_the_key_that_was_f5", "F4", "F5",
     [](XClient& x, unsigned f4) {
       x.key("Alt_L", true);
       x.tap(f4);
       x.key("Alt_L", false);
     }},
    {"window_menu_c_on_the_key_that_was_a", "c", "a",
     [](XClient& x, unsigned c) {
       open_window_menu_by_keyboard(x);
       x.tap(c);
     }},
};

class MainWindowRemapped : public MainWindow, public testing::WithParamInterface<RemapCase> {
 protected:
  void TearDown() override {
    if (swapped_) x_.swap_keysyms(swapped_->first, swapped_->second);
  }

  std::optional<std::pair<unsigned, unsigned>> swapped_;
};

TEST_P(MainWindowRemapped, ActsAsTheNewKeymapSays) {
  const RemapCase& c = GetParam();
  show(size_config(640, 480));
  // The program reads the keymap with its first key: the menu that Alt+Space opens shows it has.
  Window menu = open_window_menu_by_keyboard(x_);
  x_.tap("Escape");
  ASSERT_TRUE(eventually([&] { return !x_.viewable(menu); })) << "the window menu stayed open";
  unsigned key = x_.keycode(c.keysym), other = x_.keycode(c.other);
  x_.swap_keysyms(key, other);
  swapped_ = {key, other};
  c.act(x_, other);
  EXPECT_EQ(program_->wait(), ExitStatus::code(0));
}

INSTANTIATE_TEST_SUITE_P(Keys, MainWindowRemapped, testing::ValuesIn(kRemaps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Moving by the caption -----------------------------------------------

class MainWindowDragged : public MainWindow, public testing::WithParamInterface<Point> {};

TEST_P(MainWindowDragged, MovesByTheDragOffset) {
  const Point offset = GetParam();
  Window top = show(size_config(640, 480));
  Rect before = x_.geometry(top);
  Point grip = frame::caption_grip(before);
  x_.drag(grip, {grip.x + offset.x, grip.y + offset.y});

  Rect expected{before.x + offset.x, before.y + offset.y, before.width, before.height};
  EXPECT_TRUE(eventually([&] { return x_.geometry(top) == expected; }))
      << "the window is at " << testing::PrintToString(x_.geometry(top)) << ", not "
      << testing::PrintToString(expected);
  std::vector<Window> children = shown_children(top);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(x_.geometry(children[0]), frame::client(expected)) << "the client area moved with the frame";
  expect_client_colour(frame::client(expected), kButtonFace);
  ASSERT_TRUE(program_->running());
  close_and_expect_status_zero(top);
}

INSTANTIATE_TEST_SUITE_P(Offsets, MainWindowDragged, testing::Values(Point{60, 40}, Point{-80, -150}),
                         [](const auto& info) {
                           auto signed_name = [](int v) {
                             return (v < 0 ? "minus" : "") + std::to_string(std::abs(v));
                           };
                           return "by_" + signed_name(info.param.x) + "_" + signed_name(info.param.y);
                         });

// ---- Covering and uncovering ---------------------------------------------

// Where the cover goes, relative to the window's outer rectangle.
struct CoverCase {
  const char* name;
  std::function<Rect(const Rect& outer)> area;
};
void PrintTo(const CoverCase& c, std::ostream* out) { *out << c.name; }

class MainWindowCovered : public MainWindow, public testing::WithParamInterface<CoverCase> {};

TEST_P(MainWindowCovered, RepaintsWhatWasHidden) {
  Window top = show(size_config(640, 480));
  Rect outer = x_.geometry(top);
  expect_client_colour(frame::client(outer), kButtonFace);
  Image before = settled_image(outer);

  Window cover = x_.cover(GetParam().area(outer), kCoverColour);
  x_.destroy(cover);

  Image after;
  if (!eventually([&] { return (after = x_.capture(outer)) == before; }))
    ADD_FAILURE() << "after uncovering, " << after.difference(before) << " (saved "
                  << save_for_inspection(before, "before") << " and " << save_for_inspection(after, "after") << ")";
  EXPECT_TRUE(program_->running());
  close_and_expect_status_zero(top);
}

INSTANTIATE_TEST_SUITE_P(Areas, MainWindowCovered,
                         testing::Values(CoverCase{"whole_window",
                                                   [](const Rect& o) {
                                                     return Rect{o.x - 10, o.y - 10, o.width + 20, o.height + 20};
                                                   }},
                                         CoverCase{
                                             "lower_right_part",
                                             [](const Rect& o) {
                                               return Rect{o.x + o.width / 2, o.y + o.height / 2, o.width, o.height};
                                             }},
                                         CoverCase{"caption_only", [](const Rect& o) { return frame::caption(o); }},
                                         CoverCase{"left_frame_edge",
                                                   [](const Rect& o) {
                                                     return Rect{o.x - 5, o.y + 40, 10, 100};
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
