// Where the stand-in follows what Win32 does beyond the plain messages: the
// sizes an overlapped window is kept within, the styles the system adds, what
// a COLORREF with a high byte paints, activation by a click and the inactive
// caption, and the title clipped to the caption.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "frame_metrics.h"
#include "logged_window.h"
#include "null_display.h"
#include "window.h"

namespace {

using testing::ElementsAre;

using W = LoggedWindowTest;

// ---- Sizes at creation ---------------------------------------------------------

struct CreationSize {
  const char* name;
  DWORD style;
  SIZE asked;  // the outer size handed to CreateWindowExA
  // The outer size GetWindowRect should report afterwards; it equals the asked size when no limit
  // applies.
  SIZE made;
};

// Google Test finds this overload by argument-dependent lookup and prints the case's name when a
// test fails; without it the struct would be dumped as raw bytes.
void PrintTo(const CreationSize& size, std::ostream* out) { *out << size.name; }

// Comes to 0x00C80000. The style cases built on it expect these bits back with others added.
constexpr DWORD kOverlapped = WS_CAPTION | WS_SYSMENU;
// An overlapped window is kept between 112 by 27 and 1292 by 1036, with width and height limited
// separately: asked for 50 by 300 it gets 112 by 300, because 50 is raised and 300 already lies
// within the range.
const CreationSize kCreationSizes[] = {
    {"MinimumIsKept", kOverlapped, {112, 27}, {112, 27}},
    {"OnePixelGrowsToTheMinimum", kOverlapped, {1, 1}, {112, 27}},
    {"ZeroGrowsToTheMinimum", kOverlapped, {0, 0}, {112, 27}},
    {"NegativeGrowsToTheMinimum", kOverlapped, {-5, -30}, {112, 27}},
    {"EachSideOnItsOwn", kOverlapped, {50, 300}, {112, 300}},
    {"MaximumIsKept", kOverlapped, {1292, 1036}, {1292, 1036}},
    {"BeyondTheScreenShrinksToTheMaximum", kOverlapped, {5000, 4000}, {1292, 1036}},
    // A popup (the window menu's kind) is made as asked.
    {"PopupKeepsItsSize", WS_POPUP, {1, 1}, {1, 1}},
};

class CreationSizeTest : public LoggedWindowTest, public testing::WithParamInterface<CreationSize> {};

TEST_P(CreationSizeTest, WindowIsKeptWithinTheTrackingSizes) {
  const CreationSize& size = GetParam();
  clear_message_log();
  HWND window = CreateWindowExA(0, kClassName, "Sized", size.style, kLeft, kTop, size.asked.cx, size.asked.cy, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  RECT outer;
  GetWindowRect(window, &outer);
  // Correcting the size must not move the window: its corner stays where it was asked for.
  EXPECT_EQ(outer.left, kLeft);
  EXPECT_EQ(outer.top, kTop);
  EXPECT_EQ(outer.right - outer.left, size.made.cx);
  EXPECT_EQ(outer.bottom - outer.top, size.made.cy);
  // The window procedure is asked first, before WM_NCCREATE.
  std::vector<std::string> received = log_of(window);
  // Calling front() on an empty vector is undefined, so an empty log has to end the test here.
  ASSERT_FALSE(received.empty());
  // A plain popup is not asked for tracking sizes, so its first message is already WM_NCCREATE.
  EXPECT_EQ(received.front(), size.style == WS_POPUP ? "WM_NCCREATE" : "WM_GETMINMAXINFO");
}

// The returned string becomes part of the test's name, so it has to be unique within the table and
// hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, CreationSizeTest, testing::ValuesIn(kCreationSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits the window procedure sets are the ones kept.
LRESULT CALLBACK larger_minimum(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_GETMINMAXINFO) {
    // Overwrites the minimum alone; the other limits stay as the caller filled them in.
    reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {300, 200};
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// The asked size, 120 by 40, already passes the default minimum of 112 by 27, so growth to 300 by
// 200 can come only from the procedure's answer.
TEST_F(LoggedWindowTest, WindowProcedureSetsTheTrackingSizes) {
  WNDCLASSA fields{};
  fields.lpfnWndProc = larger_minimum;
  fields.lpszClassName = "LargerMinimum";
  ASSERT_NE(RegisterClassA(&fields), 0);
  HWND window = CreateWindowExA(0, "LargerMinimum", "", kOverlapped, 0, 0, 120, 40, nullptr, nullptr, nullptr, nullptr);
  RECT outer;
  GetWindowRect(window, &outer);
  // The window was placed at 0,0, so right and bottom are its width and height.
  EXPECT_EQ(outer.right, 300);
  EXPECT_EQ(outer.bottom, 200);
  // A class cannot be unregistered while a window of it exists, so the window goes first.
  DestroyWindow(window);
  UnregisterClassA("LargerMinimum", nullptr);
}

// The metrics have to agree with the limits that creation applies: 1280 + 12 is the 1292 and 1024
// + 12 the 1036 of the creation cases.
TEST_F(LoggedWindowTest, TrackingSizesAreTheMinimumAndTheScreenWithAFrameToSpare) {
  EXPECT_EQ(GetSystemMetrics(SM_CXMINTRACK), 112);
  EXPECT_EQ(GetSystemMetrics(SM_CYMINTRACK), 27);
  EXPECT_EQ(GetSystemMetrics(SM_CXMAXTRACK), 1280 + 12);
  EXPECT_EQ(GetSystemMetrics(SM_CYMAXTRACK), 1024 + 12);
}

// ---- Styles ----------------------------------------------------------------------

struct StyleCase {
  const char* name;
  DWORD style;
  DWORD ex_style;
  // Has the type GetWindowLongPtrA returns, so the comparison covers the sign extension to pointer
  // width as well.
  LONG_PTR reported;
  LONG_PTR reported_ex;
};

void PrintTo(const StyleCase& style, std::ostream* out) { *out << style.name; }

// Framed windows gain WS_CLIPSIBLINGS, 0x04000000. Added to 0x00C80000 together with WS_VISIBLE,
// 0x10000000, that gives 0x14C80000; with WS_DISABLED, 0x08000000, it gives 0x0CC80000. WS_POPUP
// is 0x80000000, so the cast to LONG makes it negative and a 64-bit LONG_PTR holds it
// sign-extended.
const StyleCase kStyles[] = {
    // The programs' own window: shown, it reports 0x14C80000.
    {"OverlappedClipsSiblingsAndHasAWindowEdge", kOverlapped | WS_VISIBLE, 0, 0x14C80000, WS_EX_WINDOWEDGE},
    {"HiddenLacksWsVisible", kOverlapped, 0, 0x04C80000, WS_EX_WINDOWEDGE},
    {"DisabledReportsWsDisabled", kOverlapped | WS_DISABLED, 0, 0x0CC80000, WS_EX_WINDOWEDGE},
    // Style 0 is an overlapped window as well: it gets the caption.
    {"StyleZeroGetsACaption", 0, 0, 0x04C00000, WS_EX_WINDOWEDGE},
    // A popup with no frame keeps its styles as they are, sign included.
    {"PlainPopup", WS_POPUP, WS_EX_TOOLWINDOW, static_cast<LONG>(WS_POPUP), WS_EX_TOOLWINDOW},
};

class StyleTest : public LoggedWindowTest, public testing::WithParamInterface<StyleCase> {};

TEST_P(StyleTest, GetWindowLongPtrReportsTheStylesTheSystemAdds) {
  const StyleCase& style = GetParam();
  HWND window =
      CreateWindowExA(style.ex_style, kClassName, "", style.style, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(window, GWL_STYLE), style.reported);
  EXPECT_EQ(GetWindowLongPtrA(window, GWL_EXSTYLE), style.reported_ex);
}

INSTANTIATE_TEST_SUITE_P(Styles, StyleTest, testing::ValuesIn(kStyles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Colours with a high byte ------------------------------------------------------

struct PaintedColour {
  const char* name;
  COLORREF asked;
  // What GetPixel should read back: a plain RGB value whose high byte is clear.
  COLORREF painted;
};

void PrintTo(const PaintedColour& colour, std::ostream* out) { *out << colour.name; }

// The high bits choose among three readings. With bit 24 set, the low word is a palette index, and
// one above 19 paints black: 0x01120001 is index 1, while 0xFFFFFFFF is index 65535 and so black.
// With bit 24 clear, a high word of exactly 0x10FF paints black. Other values paint their low 24
// bits, so 0x10FE000C gives 0xFE000C and 0x80000600 gives a green of 6.
const PaintedColour kColours[] = {
    {"PlainRgb", 0x00123456, 0x123456},
    {"PaletteIndex0", 0x01000000, RGB(0, 0, 0)},
    {"PaletteIndex1DarkRed", 0x01000001, RGB(128, 0, 0)},
    {"PaletteIndex9SkyBlue", 0x01000009, RGB(166, 202, 240)},
    {"PaletteIndex19White", 0x01000013, RGB(255, 255, 255)},
    {"PaletteIndexBeyondThePaletteIsBlack", 0x01000014, RGB(0, 0, 0)},
    {"PaletteIndex257IsBeyondThePalette", 0x01000101, RGB(0, 0, 0)},
    {"PaletteIndexInTheLowWordOnly", 0x01120001, RGB(128, 0, 0)},
    {"PaletteIndexWhateverTheOtherHighBits", 0xFF000007, RGB(192, 192, 192)},
    {"PaletteIndexUnderBit24Alone", 0x0300000C, RGB(128, 128, 128)},
    {"PaletteRelativeRgb", 0x02123456, 0x123456},
    {"OtherHighBytesKeepTheLowBits", 0x04070605, 0x070605},
    {"TopBitKeepsTheLowBits", 0x80000600, RGB(0, 6, 0)},
    {"DibIndexIsBlack", 0x10FF000C, RGB(0, 0, 0)},
    {"DibIndexNeedsItsWholeHighWord", 0x10FE000C, 0xFE000C},
    {"NegativeComponentIsAnIndexBeyondThePalette", 0xFFFFFFFF, RGB(0, 0, 0)},
};

class PaintedColourTest : public LoggedWindowTest, public testing::WithParamInterface<PaintedColour> {};

TEST_P(PaintedColourTest, FillRectPaintsWhatTheHighBitsSay) {
  HDC dc = GetDC(window_);
  HBRUSH brush = CreateSolidBrush(GetParam().asked);
  // FillRect leaves out the right and bottom edges, so this covers 10 to 19 both ways: 15,15 lies
  // inside and 25,25 outside.
  RECT area{10, 10, 20, 20};
  FillRect(dc, &area, brush);
  EXPECT_EQ(GetPixel(dc, 15, 15), GetParam().painted);
  EXPECT_EQ(GetPixel(dc, 25, 25), CLR_INVALID) << "nothing was drawn there";
  DeleteObject(brush);
  ReleaseDC(window_, dc);
}

INSTANTIATE_TEST_SUITE_P(Colours, PaintedColourTest, testing::ValuesIn(kColours),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Activation and the caption -------------------------------------------------

// The caption's colour and its title's as last drawn in a window's frame.
struct CaptionLook {
  // CLR_INVALID marks a part that was not drawn, so a missing redraw fails the comparison with a
  // system colour.
  COLORREF fill = CLR_INVALID;
  COLORREF text = CLR_INVALID;
};

// Walks the recorded drawings in order and lets later ones overwrite earlier ones, so the latest
// look wins. A caller that wants the effect of one action has to clear the drawings before it.
CaptionLook caption_look(HWND window) {
  CaptionLook look;
  for (const NullDrawing& drawing : null_display_drawings()) {
    if (drawing.window != window || drawing.surface != Surface::frame) continue;
    const RECT& area = drawing.area;
    // The caption's fill is told from the frame's other fills by its place: it spans the full
    // caption height and starts at the left edge.
    bool on_caption = area.top == frame_metrics::kEdge && area.bottom == frame_metrics::kClientTop;
    // Text drawn anywhere in the frame is taken for the title; its position is not checked here.
    if (!drawing.text.empty())
      look.text = drawing.color;
    else if (on_caption && area.left == frame_metrics::kEdge)
      look.fill = drawing.color;
  }
  return look;
}

// A second window takes the activation; a click into the first takes it back.
class ActivationTest : public LoggedWindowTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, so that second_ is the later window and takes the
    // activation from window_.
    LoggedWindowTest::SetUp();
    // Smaller, so that the first window shows around it.
    second_ = CreateWindowExA(0, kClassName, "Second", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, kLeft, kTop, 200, 100,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(second_, nullptr);
    // Runs the message loop so that the paint still due from creation is delivered before the log
    // is cleared; otherwise it would turn up in the logs the tests compare.
    play({});
    clear_message_log();
  }
  HWND second_ = nullptr;
};

TEST_F(ActivationTest, WindowThatLosesTheActivationShowsAnInactiveCaption) {
  ASSERT_EQ(GetForegroundWindow(), second_);
  // Drops what was drawn during set-up, when second_ was active, so that both looks below come
  // from the click.
  null_display_clear_drawings();
  play({[&] { click(window_, client_point(300, 200), 1000); }});
  EXPECT_EQ(caption_look(second_).fill, GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_EQ(caption_look(second_).text, GetSysColor(COLOR_INACTIVECAPTIONTEXT));
  EXPECT_EQ(caption_look(window_).fill, GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(caption_look(window_).text, GetSysColor(COLOR_CAPTIONTEXT));
}

TEST_F(ActivationTest, ClickIntoAnInactiveWindowActivatesItAndGivesItTheFocus) {
  play({[&] { click(window_, client_point(300, 200), 1000); }});
  // Client point 300,200 is 403,422 on the screen, which puts the client origin at 103,222. The
  // press is hit-tested, then the window is asked, activated and given the focus, and only then
  // does WM_LBUTTONDOWN arrive. The release gets a hit test of its own.
  EXPECT_THAT(log_of(window_), ElementsAre("WM_NCHITTEST 403,422", "WM_MOUSEACTIVATE HTCLIENT", "WM_NCACTIVATE TRUE",
                                           "WM_ACTIVATE active", "WM_SETFOCUS", "WM_LBUTTONDOWN 300,200",
                                           "WM_NCHITTEST 403,422", "WM_LBUTTONUP 300,200"));
  // Each log covers one window, so the order of these messages relative to those of window_ is not
  // compared.
  EXPECT_THAT(log_of(second_), ElementsAre("WM_NCACTIVATE FALSE", "WM_ACTIVATE inactive", "WM_KILLFOCUS"));
  EXPECT_EQ(GetForegroundWindow(), window_);
  EXPECT_EQ(GetFocus(), window_);
  EXPECT_TRUE(null_display_has_focus(window_)) << "the display's keyboard focus follows";
}

// Alt+F4 after the click closes the window clicked into, not the other.
TEST_F(ActivationTest, KeysAfterTheClickGoToTheWindowClickedInto) {
  play({[&] { click(window_, client_point(300, 200), 1000); },
        [&] {
          // The keys are handed in for second_, yet window_ is the one that closes: keystrokes
          // follow the focus, not the window named here.
          key_down(second_, VK_MENU, true);
          tap_key(second_, VK_F4, true);
          key_up(second_, VK_MENU);
        }});
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_TRUE(IsWindow(second_));
  EXPECT_EQ(GetForegroundWindow(), second_) << "the activation passes to the window left";
}

TEST_F(ActivationTest, ClickIntoTheActiveWindowAsksNothing) {
  play({[&] { click(second_, {kLeft + 50, kTop + 50}, 1000); }});
  std::vector<std::string> received = log_of(second_);
  // The logged string includes the hit code, so the click has to land in the client area for this
  // count to tell anything.
  EXPECT_EQ(std::count(received.begin(), received.end(), "WM_MOUSEACTIVATE HTCLIENT"), 0);
}

// A window that answers MA_NOACTIVATEANDEAT stays inactive and never sees the press.
LRESULT CALLBACK refuses_activation(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Returns before the logging procedure is reached, so WM_MOUSEACTIVATE is absent from the log
  // the test compares.
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATEANDEAT;
  return logging_procedure(window, message, wparam, lparam);
}

TEST_F(ActivationTest, WindowCanRefuseTheActivationAndEatThePress) {
  // Swapped in after set-up, so creation still ran through the logging procedure and second_ keeps
  // its own.
  window_of(window_)->procedure = refuses_activation;
  play({[&] { click(window_, client_point(300, 200), 1000); }});
  // The two hit tests belong to the press and the release. The press is dropped after the first,
  // but the release is still delivered.
  EXPECT_THAT(log_of(window_), ElementsAre("WM_NCHITTEST 403,422", "WM_NCHITTEST 403,422", "WM_LBUTTONUP 300,200"));
  EXPECT_EQ(GetForegroundWindow(), second_);
}

// ---- The title in the caption --------------------------------------------------------

// The title is clipped to the caption left of the close box, whatever the width.
class CaptionTitleTest : public LoggedWindowTest, public testing::WithParamInterface<LONG> {};

TEST_P(CaptionTitleTest, TitleStaysLeftOfTheCloseBox) {
  // The parameter is a client width; the frame is added when the window is created.
  LONG client_width = GetParam();
  HWND window =
      CreateWindowExA(0, kClassName, "A title much longer than the caption has room for",
                      WS_CAPTION | WS_SYSMENU | WS_VISIBLE, kLeft, kTop, frame_metrics::outer_width(client_width),
                      frame_metrics::outer_height(50), nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  RECT outer;
  GetWindowRect(window, &outer);
  // Measured from the window's own left edge, like the frame drawings it is compared with, so the
  // window's place on the screen drops out.
  LONG close_box_left =
      outer.right - outer.left - frame_metrics::kEdge - frame_metrics::kBoxInset - frame_metrics::kCloseBoxWidth;
  int titles = 0;
  for (const NullDrawing& drawing : null_display_drawings()) {
    if (drawing.window != window || drawing.surface != Surface::frame || drawing.text.empty()) continue;
    ++titles;
    // Ends the test before the loop below could dereference an empty optional.
    ASSERT_TRUE(drawing.clip.has_value()) << "the title is drawn unclipped";
    // The clip is a list of rectangles, and a single one reaching over the close box or out of the
    // caption would let the title show there.
    for (const RECT& piece : *drawing.clip) {
      EXPECT_LE(piece.right, close_box_left);
      EXPECT_GE(piece.top, frame_metrics::kEdge);
      EXPECT_LE(piece.bottom, frame_metrics::kClientTop);
    }
  }
  // Had no title been drawn, the loop would have checked nothing and passed.
  EXPECT_GT(titles, 0);
}

// No name function is given, so these tests are numbered 0 to 2 in this order rather than named by
// width.
INSTANTIATE_TEST_SUITE_P(Widths, CaptionTitleTest, testing::Values(400, 135, 106));

}  // namespace
