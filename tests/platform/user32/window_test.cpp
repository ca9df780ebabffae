// Windows and GDI objects of the stand-in: the messages of creation, the
// ways creation fails, stale handles, class brushes and painting.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "classes.h"
#include "display.h"
#include "display_backend.h"
#include "driver.h"
#include "frame_metrics.h"
#include "logged_window.h"
#include "null_display.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using WindowTest = LoggedWindowTest;

TEST_F(WindowTest, VisibleWindowIsCreatedActivatedThenPainted) {
  HWND window = create_logged_window(WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  ASSERT_NE(window, nullptr);
  // The frame and the background are drawn at once, as the window shows.
  EXPECT_THAT(log_of(window), ElementsAre("WM_GETMINMAXINFO", "WM_NCCREATE", "WM_CREATE", "WM_NCACTIVATE TRUE",
                                          "WM_ACTIVATE active", "WM_SETFOCUS", "WM_NCPAINT", "WM_ERASEBKGND"));
  // The window it took activation and focus from is told.
  EXPECT_THAT(log_of(window_), ElementsAre("WM_NCACTIVATE FALSE", "WM_ACTIVATE inactive", "WM_KILLFOCUS"));
  // Activation and focus are already in place when CreateWindowExA returns, before any message
  // loop has run.
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(GetFocus(), window);
  EXPECT_TRUE(null_display_is_shown(window));

  // Cleared so that the next check sees just what the message loop adds: WM_PAINT is not sent
  // during creation but waits until messages are fetched.
  clear_message_log();
  play({});
  EXPECT_THAT(log_of(window), ElementsAre("WM_PAINT"));
}

// Creation alone sends the three creation messages. The activation, the focus and the drawing come
// with ShowWindow, and WM_PAINT once the loop runs.
TEST_F(WindowTest, HiddenWindowWaitsForShowWindow) {
  HWND window = create_logged_window(WS_CAPTION | WS_SYSMENU);
  ASSERT_NE(window, nullptr);
  // Runs the loop while the window is still hidden, to show that no WM_PAINT is due for it.
  play({});
  EXPECT_THAT(log_of(window), ElementsAre("WM_GETMINMAXINFO", "WM_NCCREATE", "WM_CREATE"));
  EXPECT_FALSE(IsWindowVisible(window));
  // The fixture's window keeps the activation as long as the new one is hidden.
  EXPECT_EQ(GetForegroundWindow(), window_);

  clear_message_log();
  ShowWindow(window, SW_SHOW);
  play({});
  EXPECT_THAT(log_of(window), ElementsAre("WM_NCACTIVATE TRUE", "WM_ACTIVATE active", "WM_SETFOCUS", "WM_NCPAINT",
                                          "WM_ERASEBKGND", "WM_PAINT"));
}

// Ties three views of the window together: the outer rectangle in screen coordinates, the client
// rectangle, which starts at 0,0 so that right and bottom are its size, and the client origin
// mapped to the screen.
TEST_F(WindowTest, AdjustedOuterSizeGivesTheAskedForClientArea) {
  RECT outer, client;
  ASSERT_TRUE(GetWindowRect(window_, &outer));
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(outer.left, kLeft);
  EXPECT_EQ(outer.top, kTop);
  EXPECT_EQ(outer.right, kLeft + frame_metrics::outer_width(kClientWidth));
  EXPECT_EQ(outer.bottom, kTop + frame_metrics::outer_height(kClientHeight));
  EXPECT_EQ(client.right, kClientWidth);
  EXPECT_EQ(client.bottom, kClientHeight);
  // The client area's own corner, which ClientToScreen turns into its place on the screen.
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  EXPECT_EQ(origin.x, kClientOrigin.x);
  EXPECT_EQ(origin.y, kClientOrigin.y);
}

TEST_F(WindowTest, DestroyWindowEndsWithNcDestroyAndForgetsTheWindow) {
  // The handle is dead after this call, but its log can still be read by it.
  DestroyWindow(window_);
  // The active window gives up the activation and the focus first.
  EXPECT_THAT(log_of(window_),
              ElementsAre("WM_NCACTIVATE FALSE", "WM_ACTIVATE inactive", "WM_KILLFOCUS", "WM_DESTROY", "WM_NCDESTROY"));
  // No other window is left to take over, so both the activation and the focus end up empty.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(null_display_is_shown(window_));
}

// Each way CreateWindowExA can fail: NULL, and nothing left behind that would
// keep the class registered.
struct CreationFailure {
  const char* name;
  // Sets up the cause of the failure; the test runs it just before CreateWindowExA.
  std::function<void()> arrange;
  const char* class_name;
  DWORD style;
  // What the procedure received first and last; null when it never ran.
  const char* first_message;
  // Equal to the first message when creation stops before WM_NCCREATE, and WM_NCDESTROY when a
  // window that had begun is taken down again.
  const char* last_message;
};

// Lets Google Test print the case's name on failure instead of the struct's bytes.
void PrintTo(const CreationFailure& failure, std::ostream* out) { *out << failure.name; }

// The expected messages show how far creation got. An unknown class or a child without a parent is
// turned down before the procedure runs. Without a display window, the procedure is asked for its
// sizes and hears no more. A refusal, or a destruction from inside the procedure, ends with
// WM_NCDESTROY.
const CreationFailure kCreationFailures[] = {
    {"UnknownClass", [] {}, "NoSuchClass", WS_CAPTION | WS_VISIBLE, nullptr, nullptr},
    // The size is settled before the display is asked for the window.
    {"DisplayCannotMakeTheWindow", [] { null_display_fail_next_window(); }, LoggedWindowTest::kClassName,
     WS_CAPTION | WS_VISIBLE, "WM_GETMINMAXINFO", "WM_GETMINMAXINFO"},
    {"NoDisplay", [] { use_display(nullptr); }, LoggedWindowTest::kClassName, WS_CAPTION | WS_VISIBLE,
     "WM_GETMINMAXINFO", "WM_GETMINMAXINFO"},
    {"ChildWithoutParent", [] {}, LoggedWindowTest::kClassName, WS_CHILD | WS_VISIBLE, nullptr, nullptr},
    {"NcCreateRefuses", [] { refuse_creation_on(WM_NCCREATE); }, LoggedWindowTest::kClassName, WS_CAPTION | WS_VISIBLE,
     "WM_GETMINMAXINFO", "WM_NCDESTROY"},
    {"CreateRefuses", [] { refuse_creation_on(WM_CREATE); }, LoggedWindowTest::kClassName, WS_CAPTION | WS_VISIBLE,
     "WM_GETMINMAXINFO", "WM_NCDESTROY"},
    // The procedure destroys the window as it is asked for its tracking sizes.
    {"DestroyedWhileAskedForItsSize", [] { destroy_window_on(WM_GETMINMAXINFO); }, LoggedWindowTest::kClassName,
     WS_CAPTION | WS_VISIBLE, "WM_GETMINMAXINFO", "WM_NCDESTROY"},
};

class CreationFailureTest : public LoggedWindowTest, public testing::WithParamInterface<CreationFailure> {};

TEST_P(CreationFailureTest, ReturnsNullAndLeavesNoWindow) {
  const CreationFailure& failure = GetParam();
  // The fixture's own window has to go first, or it would count as a top-level, hold the
  // activation and keep the class's window count at one.
  DestroyWindow(window_);
  // Comes after the destruction, whose messages would otherwise be taken for those of the failed
  // creation.
  clear_message_log();
  failure.arrange();
  HWND window = CreateWindowExA(0, failure.class_name, "Failed", failure.style, 10, 10, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  // Puts the display back, which the NoDisplay case took away, before anything else depends on it.
  use_null_display();
  EXPECT_EQ(window, nullptr);
  EXPECT_THAT(top_levels(), IsEmpty());
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  // The count is read for the fixture's class in every case, also in the one that asks for a class
  // that does not exist.
  EXPECT_EQ(find_class(kClassName)->window_count, 0) << "a window that was never made still holds its class";
  // A procedure that saw the window begin (WM_NCCREATE) also sees it end,
  // so it can free what it attached to it.
  std::vector<std::string> received = whole_log();
  // A null first message means the procedure must not have run, so the log has to be empty.
  // Otherwise the log is checked for content before front() and back() are used on it.
  if (failure.first_message) {
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), failure.first_message);
    EXPECT_EQ(received.back(), failure.last_message);
  } else {
    EXPECT_THAT(received, IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Causes, CreationFailureTest, testing::ValuesIn(kCreationFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A stale handle is refused by every call, and the next window, which takes
// over its slot, does not answer to it.
TEST_F(WindowTest, StaleWindowHandleIsRefused) {
  HWND stale = window_;
  ASSERT_TRUE(DestroyWindow(stale));
  clear_message_log();
  // Valid places to write to, so that the handle is the one reason left for the calls to fail.
  RECT rect{};
  POINT point{};
  EXPECT_FALSE(IsWindow(stale));
  EXPECT_FALSE(DestroyWindow(stale));
  EXPECT_FALSE(GetWindowRect(stale, &rect));
  EXPECT_FALSE(ClientToScreen(stale, &point));
  EXPECT_FALSE(ShowWindow(stale, SW_SHOW));
  EXPECT_FALSE(InvalidateRect(stale, nullptr, TRUE));
  EXPECT_FALSE(ValidateRect(stale, nullptr));
  EXPECT_FALSE(PostMessageA(stale, WM_CLOSE, 0, 0));
  // A refused call reports failure in the way of its return type: FALSE, a null handle or, as
  // here, 0.
  EXPECT_EQ(SendMessageA(stale, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(SetClassLongPtrA(stale, GCLP_HBRBACKGROUND, 0), 0u);
  EXPECT_EQ(SetFocus(stale), nullptr);
  EXPECT_EQ(SetCapture(stale), nullptr);
  // Confirms that no refused call, SendMessageA included, reached the window procedure.
  EXPECT_THAT(whole_log(), IsEmpty());

  HWND next = create_logged_window(WS_CAPTION);
  // The slot is the same but the handle differs, which is what keeps the old handle from naming
  // the new window.
  EXPECT_NE(next, stale);
  EXPECT_FALSE(IsWindow(stale));
}

TEST_F(WindowTest, FindWindowMatchesTopLevelsByClassInAnyCaseAndByTitle) {
  const std::string title = text_of(window_);
  // Shares the class of window_, so the last search can fail only because children are left out.
  HWND child = CreateWindowExA(0, kClassName, "child", WS_CHILD, 0, 0, 10, 10, window_, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(FindWindowA(kClassName, title.c_str()), window_);
  // Null leaves that criterion open: here the class alone decides, and in the next search the
  // title alone.
  EXPECT_EQ(FindWindowA("LOGGEDwindow", nullptr), window_);
  EXPECT_EQ(FindWindowA(nullptr, title.c_str()), window_);
  EXPECT_EQ(FindWindowA(kClassName, "another title"), nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "child"), nullptr) << "a child window is not a top-level";
}

TEST_F(WindowTest, DeletedBrushIsRefusedAndPaintsNothing) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_NE(brush, nullptr);
  EXPECT_TRUE(DeleteObject(brush));
  // The second deletion fails because the handle went stale with the first.
  EXPECT_FALSE(DeleteObject(brush));
  HDC dc = GetDC(window_);
  RECT area{0, 0, 10, 10};
  // FillRect returns 0 on failure; the DC and the rectangle are valid, so the brush is what it
  // refuses.
  EXPECT_EQ(FillRect(dc, &area, brush), 0);
  ReleaseDC(window_, dc);
  EXPECT_THAT(null_display_drawings(), IsEmpty());
}

// A DC kept past its window draws nothing, not even on a window made since
// in the display window's place.
TEST_F(WindowTest, DcOfADestroyedWindowDrawsNothing) {
  HDC dc = GetDC(window_);
  ASSERT_TRUE(DestroyWindow(window_));
  HWND next = create_logged_window(WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  // Showing the new window has already drawn its frame and background, which must not be mistaken
  // for output of the old DC.
  null_display_clear_drawings();
  RECT area{0, 0, 10, 10};
  // Uses a system brush, which is valid, so the refusal can come only from the DC.
  EXPECT_EQ(FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW)), 0);
  DrawTextA(dc, "text", -1, &area, DT_LEFT);
  EXPECT_THAT(null_display_drawings(), IsEmpty());
  // The old DC can still be released, even though the window named here is not the one it was
  // taken from.
  EXPECT_EQ(ReleaseDC(next, dc), 1);
}

TEST_F(WindowTest, DeleteObjectRefusesSystemBrushesAndOtherKinds) {
  EXPECT_FALSE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE)));
  EXPECT_NE(GetSysColorBrush(COLOR_BTNFACE), nullptr);
  // A window handle is not a GDI object, so DeleteObject turns it down and leaves the window
  // alive.
  EXPECT_FALSE(DeleteObject(window_));
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_FALSE(DeleteObject(nullptr));
}

TEST_F(WindowTest, SetClassLongPtrReturnsThePreviousBrush) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  auto value = reinterpret_cast<LONG_PTR>(red);
  // Goes round in a circle: the first call swaps brush_ for red and returns brush_, and the third
  // puts brush_ back and returns red.
  ULONG_PTR previous = SetClassLongPtrA(window_, GCLP_HBRBACKGROUND, value);
  EXPECT_EQ(previous, reinterpret_cast<ULONG_PTR>(brush_));
  EXPECT_EQ(GetClassLongPtrA(window_, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(value));
  EXPECT_EQ(SetClassLongPtrA(window_, GCLP_HBRBACKGROUND, static_cast<LONG_PTR>(previous)),
            static_cast<ULONG_PTR>(value));
  EXPECT_EQ(SetClassLongPtrA(window_, GWLP_USERDATA, 0), 0u) << "only the background is a class field here";
  // Deleted after the class has its old brush back, so the class is not left with a dead handle.
  DeleteObject(red);
}

// On 32-bit Windows the two are one call; a handle of ours fits the LONG.
TEST_F(WindowTest, SetClassLongIsTheSameFieldThroughALong) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  auto value = reinterpret_cast<uintptr_t>(red);
  ASSERT_LE(value, UINT32_MAX) << "a brush handle must survive a LONG";
  // Goes through uint32_t so that the bits are kept as they are. A handle with its top bit set
  // becomes a negative LONG and must still read back as the same positive value, without sign
  // extension.
  SetClassLongA(window_, GCL_HBRBACKGROUND, static_cast<LONG>(static_cast<uint32_t>(value)));
  EXPECT_EQ(GetClassLongPtrA(window_, GCLP_HBRBACKGROUND), value);
  EXPECT_EQ(GetClassLongA(window_, GCL_HBRBACKGROUND), static_cast<DWORD>(value));
  DeleteObject(red);
}

// Painting is asked for in several ways; each ends in one WM_PAINT, erasing
// with the class brush when the background was asked to be erased.
struct PaintCase {
  const char* name;
  // Runs as a step of play, so the messages it causes are handled before the checks.
  std::function<void(HWND)> request;
  // The complete log in order. WM_ERASEBKGND and WM_NCPAINT come after WM_PAINT because they are
  // sent while it is being handled.
  std::vector<std::string> expected;
  // Whether the client area must be filled once; if not, no fill may be recorded there at all.
  bool client_erased;
};

void PrintTo(const PaintCase& paint, std::ostream* out) { *out << paint.name; }

// The pairs to compare are the ones with and without erasing. Two invalidations before the next
// paint merge, and one that asks for erasing is enough for both. An empty rectangle, one outside
// the client area or a hidden window leaves nothing to paint, so nothing is logged.
const PaintCase kPaintCases[] = {
    {"ClientExposed",
     [](HWND w) {
       surface_exposed(w, Surface::client, {{10, 10, 50, 50}});
     },
     {"WM_PAINT", "WM_ERASEBKGND"},
     true},
    {"FrameExposed",
     [](HWND w) {
       // Covers the strip above the client area over the window's full width, so the frame is
       // repainted and the client area is not erased.
       surface_exposed(w, Surface::frame,
                       {{0, 0, frame_metrics::outer_width(WindowTest::kClientWidth), frame_metrics::kClientTop}});
     },
     {"WM_PAINT", "WM_NCPAINT"},
     false},
    {"InvalidatedWithErase", [](HWND w) { InvalidateRect(w, nullptr, TRUE); }, {"WM_PAINT", "WM_ERASEBKGND"}, true},
    {"InvalidatedWithoutErase", [](HWND w) { InvalidateRect(w, nullptr, FALSE); }, {"WM_PAINT"}, false},
    {"InvalidatedTwiceIsPaintedOnce",
     [](HWND w) {
       // Two areas that do not touch, the first without erasing and the second with it: one
       // WM_PAINT has to serve both, and the erasing must survive the merge.
       RECT left{0, 0, 10, 10}, right{300, 200, 400, 300};
       InvalidateRect(w, &left, FALSE);
       InvalidateRect(w, &right, TRUE);
     },
     {"WM_PAINT", "WM_ERASEBKGND"},
     true},
    {"EmptyRectangle",
     [](HWND w) {
       // Left equals right, so the rectangle has no width although it is 45 high.
       RECT empty{5, 5, 5, 50};
       InvalidateRect(w, &empty, TRUE);
     },
     {},
     false},
    {"OutsideTheClientArea",
     [](HWND w) {
       RECT far{500, 500, 600, 600};
       InvalidateRect(w, &far, TRUE);
     },
     {},
     false},
    {"HiddenWindow",
     [](HWND w) {
       // Hidden before the invalidation. The empty list expected below also means that hiding
       // itself logs nothing.
       ShowWindow(w, SW_HIDE);
       InvalidateRect(w, nullptr, TRUE);
     },
     {},
     false},
};

class PaintTest : public LoggedWindowTest, public testing::WithParamInterface<PaintCase> {};

TEST_P(PaintTest, PaintsOnceAndErasesWithTheClassBrush) {
  const PaintCase& paint = GetParam();
  play({[&] { paint.request(window_); }});
  EXPECT_THAT(log_of(window_), testing::ContainerEq(paint.expected));
  std::vector<NullDrawing> client_fills;
  // Keeps the fills of this window's client area; text and frame drawings would spoil the count
  // below.
  for (const NullDrawing& drawing : null_display_drawings())
    if (drawing.window == window_ && drawing.surface == Surface::client && drawing.text.empty())
      client_fills.push_back(drawing);
  // With no erasing due, an empty list is the whole check, and returning here keeps front() below
  // from being reached.
  if (!paint.client_erased) {
    EXPECT_THAT(client_fills, IsEmpty());
    return;
  }
  // The whole client area, in the brush's colour.
  ASSERT_EQ(client_fills.size(), 1u);
  const NullDrawing& fill = client_fills.front();
  EXPECT_EQ(fill.color, kBrushColor);
  EXPECT_EQ(fill.area.left, 0);
  EXPECT_EQ(fill.area.top, 0);
  EXPECT_EQ(fill.area.right, kClientWidth);
  EXPECT_EQ(fill.area.bottom, kClientHeight);
}

INSTANTIATE_TEST_SUITE_P(Requests, PaintTest, testing::ValuesIn(kPaintCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The erase message is still sent when the class has no brush, but its default handling then has
// nothing to fill with.
TEST_F(WindowTest, ClassWithoutBrushLeavesTheBackgroundToThePaint) {
  SetClassLongPtrA(window_, GCLP_HBRBACKGROUND, 0);
  play({[&] { InvalidateRect(window_, nullptr, TRUE); }});
  EXPECT_THAT(log_of(window_), ElementsAre("WM_PAINT", "WM_ERASEBKGND"));
  EXPECT_THAT(null_display_drawings(), IsEmpty());
}

TEST_F(WindowTest, DefWindowProcClosesByDestroying) {
  // The window is destroyed inside this call, so SendMessageA has to return normally for a handle
  // that is no longer valid.
  EXPECT_EQ(SendMessageA(window_, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window_));
  // After WM_CLOSE the sequence is the one DestroyWindow gives for an active window.
  EXPECT_THAT(log_of(window_), ElementsAre("WM_CLOSE", "WM_NCACTIVATE FALSE", "WM_ACTIVATE inactive", "WM_KILLFOCUS",
                                           "WM_DESTROY", "WM_NCDESTROY"));
}

}  // namespace
