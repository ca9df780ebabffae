// Update regions on the in-memory display: what is invalidated, validated or
// exposed before a paint decides the one WM_PAINT's rcPaint and, through the
// clip of its device context, which pixels of the client and frame are filled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "display_backend.h"
#include "driver.h"
#include "frame_metrics.h"
#include "logged_window.h"
#include "null_display.h"
#include "window.h"

namespace {

using frame_metrics::kClientTop;
using frame_metrics::kEdge;

// Requests repaints in many ways and compares, pixel by pixel, what was filled with what should
// have been. A case's request runs as a step of play(); the WM_PAINT that follows reaches
// painting_procedure, which stores the PAINTSTRUCT in the shared paints vector, while the null
// display records the fills. filled() and pixels_of() turn recorded and expected rectangles into
// Pixels, so two different ways of cutting up the same area compare equal. The fixture uses up the
// first paint and clears both records beforehand, leaving only what the request caused.
constexpr LONG kClientWidth = 400;
constexpr LONG kClientHeight = 300;
constexpr SIZE kClientSize{kClientWidth, kClientHeight};
constexpr SIZE kOuterSize{frame_metrics::outer_width(kClientWidth), frame_metrics::outer_height(kClientHeight)};

// Shared by the window procedure and the tests; SetUp empties it after the first paint.
std::vector<PAINTSTRUCT> paints;

LRESULT CALLBACK painting_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_PAINT) return DefWindowProcA(window, message, wparam, lparam);
  PAINTSTRUCT paint;
  // BeginPaint clears the update region, without which WM_PAINT would keep coming. The procedure
  // draws nothing itself, so the recorded fills come from erasing and from the frame.
  BeginPaint(window, &paint);
  // Only rcPaint and fErase of the copy are read later; its device context is no longer valid
  // after EndPaint.
  paints.push_back(paint);
  EndPaint(window, &paint);
  return 0;
}

// Which pixels of a surface are set, row by row.
class Pixels {
 public:
  // Starts with no pixel set. The sides are widened before multiplying, so the product is not
  // computed in LONG.
  explicit Pixels(SIZE size) : size_(size), set_(size_t(size.cx) * size_t(size.cy)) {}
  void fill(const RECT& area) {
    // Right and bottom are exclusive, and the area is cut to the surface: from -10 to 20 sets
    // columns 0 to 19. An empty or inverted rectangle sets nothing.
    for (LONG y = std::max<LONG>(area.top, 0); y < std::min(area.bottom, size_.cy); ++y)
      for (LONG x = std::max<LONG>(area.left, 0); x < std::min(area.right, size_.cx); ++x) set_[index(x, y)] = true;
  }
  // "" when equal, else how many pixels differ and the first of them.
  std::string difference(const Pixels& expected) const {
    size_t differing = 0;
    std::string first;
    // Both objects must have the same size, since the other's bits are read with this one's bounds
    // and index.
    for (LONG y = 0; y < size_.cy; ++y)
      for (LONG x = 0; x < size_.cx; ++x)
        if (set_[index(x, y)] != expected.set_[index(x, y)] && differing++ == 0)
          first = std::string(set_[index(x, y)] ? "filled" : "unfilled") + " at (" + std::to_string(x) + "," +
                  std::to_string(y) + ")";
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ, the first " + first;
  }

 private:
  // Row-major: with a width of 400, (3, 2) is bit 803.
  size_t index(LONG x, LONG y) const { return size_t(y) * size_t(size_.cx) + size_t(x); }
  SIZE size_;
  std::vector<bool> set_;
};

Pixels pixels_of(const std::vector<RECT>& areas, SIZE size) {
  Pixels pixels(size);
  // Overlaps count once, so a case may list its expected areas as overlapping rectangles.
  for (const RECT& area : areas) pixels.fill(area);
  return pixels;
}

// What the fills on one surface of the window reached, each cut by its clip.
Pixels filled(HWND window, Surface surface, SIZE size) {
  Pixels pixels(size);
  for (const NullDrawing& drawing : null_display_drawings()) {
    // Text is recorded among the drawings too, and is told from a fill by its non-empty string.
    if (drawing.window != window || drawing.surface != surface || !drawing.text.empty()) continue;
    // No clip at all means the whole area was filled, whereas a clip with no rectangles means
    // nothing was; the loop below runs zero times in both cases.
    if (!drawing.clip) pixels.fill(drawing.area);
    for (const RECT& clip : drawing.clip.value_or(std::vector<RECT>{}))
      pixels.fill({std::max(clip.left, drawing.area.left), std::max(clip.top, drawing.area.top),
                   std::min(clip.right, drawing.area.right), std::min(clip.bottom, drawing.area.bottom)});
  }
  return pixels;
}

struct UpdateCase {
  const char* name;
  std::function<void(HWND)> request;
  // Measured from the client area's corner; frame_filled is measured from the window's outer
  // corner.
  std::vector<RECT> client_filled;
  std::vector<RECT> frame_filled;
  RECT paint_box;  // rcPaint; all zero with no paint at all, or a frame-only one
  // A repaint of the frame alone still counts as one, with an empty rcPaint.
  int paint_count;
};
void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }

// Takes the rectangle by value so that cases can pass a braced list and still have an address to
// give InvalidateRect.
void invalidate(HWND window, RECT area, BOOL erase) { InvalidateRect(window, &area, erase); }

// `count` 2 x 2 squares apart from each other, down a diagonal of the client area from `corner`.
std::vector<RECT> squares(int count, POINT corner = {0, 0}) {
  std::vector<RECT> areas;
  // From the origin, square 1 is {10, 8, 12, 10} and square 31 ends at (312, 250), the box the
  // 32-piece case expects.
  for (LONG i = 0; i < count; ++i)
    areas.push_back({corner.x + 10 * i, corner.y + 8 * i, corner.x + 10 * i + 2, corner.y + 8 * i + 2});
  return areas;
}

const UpdateCase kUpdateCases[] = {
    {"WholeClient", [](HWND w) { InvalidateRect(w, nullptr, TRUE); }, {{0, 0, 400, 300}}, {}, {0, 0, 400, 300}, 1},
    {"OneRectangle",
     [](HWND w) {
       invalidate(w, {10, 20, 50, 60}, TRUE);
     },
     {{10, 20, 50, 60}},
     {},
     {10, 20, 50, 60},
     1},
    {"TwoApartFillOnlyThemselves",
     [](HWND w) {
       // rcPaint is the bounding box, here the whole client area, yet only the two rectangles are
       // filled, because the clip keeps them apart.
       invalidate(w, {0, 0, 10, 10}, TRUE);
       invalidate(w, {300, 200, 400, 300}, TRUE);
     },
     {{0, 0, 10, 10}, {300, 200, 400, 300}},
     {},
     {0, 0, 400, 300},
     1},
    {"OverlappingMerge",
     [](HWND w) {
       // rcPaint covers 150 x 150, but its top right and bottom left 50 x 50 corners lie in
       // neither rectangle and must stay unfilled.
       invalidate(w, {0, 0, 100, 100}, TRUE);
       invalidate(w, {50, 50, 150, 150}, TRUE);
     },
     {{0, 0, 100, 100}, {50, 50, 150, 150}},
     {},
     {0, 0, 150, 150},
     1},
    {"CutToTheClientArea",
     [](HWND w) {
       invalidate(w, {-10, -10, 20, 20}, TRUE);
       invalidate(w, {390, 290, 500, 500}, TRUE);
     },
     {{0, 0, 20, 20}, {390, 290, 400, 300}},
     {},
     {0, 0, 400, 300},
     1},
    {"OneEraseFlagErasesTheWholeRegion",
     [](HWND w) {
       // The flag belongs to the window's whole pending region, so the second call makes the first
       // rectangle erased as well.
       invalidate(w, {0, 0, 10, 10}, FALSE);
       invalidate(w, {20, 20, 30, 30}, TRUE);
     },
     {{0, 0, 10, 10}, {20, 20, 30, 30}},
     {},
     {0, 0, 30, 30},
     1},
    {"WithoutEraseNothingIsFilled",
     [](HWND w) {
       // The paint still arrives with its rcPaint; only the background fill is missing.
       invalidate(w, {10, 10, 20, 20}, FALSE);
     },
     {},
     {},
     {10, 10, 20, 20},
     1},
    {"ValidatedPartIsLeftOut",
     [](HWND w) {
       InvalidateRect(w, nullptr, TRUE);
       RECT left_half{0, 0, 200, 300};
       ValidateRect(w, &left_half);
     },
     {{200, 0, 400, 300}},
     {},
     {200, 0, 400, 300},
     1},
    {"ValidatedWholeIsNotPainted",
     [](HWND w) {
       // Validating everything empties the region before the loop looks for a paint, so no
       // WM_PAINT is made.
       invalidate(w, {10, 10, 20, 20}, TRUE);
       ValidateRect(w, nullptr);
     },
     {},
     {},
     {},
     0},
    {"ExposeBurstPaintsOnce",
     [](HWND w) {
       surface_exposed(w, Surface::client, {{0, 0, 20, 20}, {100, 100, 120, 120}, {380, 0, 400, 20}});
     },
     {{0, 0, 20, 20}, {100, 100, 120, 120}, {380, 0, 400, 20}},
     {},
     {0, 0, 400, 120},
     1},
    {"ThirtyTwoPiecesStayApart",
     [](HWND w) { surface_exposed(w, Surface::client, squares(32)); },
     squares(32),
     {},
     {0, 0, 312, 250},
     1},
    // Beyond that, as an X server merges a burst of exposes.
    {"ExposeFloodPaintsItsBoundingBox",
     [](HWND w) {
       // Square 32 ends at (5 + 322, 4 + 258), giving {5, 4, 327, 262}. The gaps between the
       // squares are now filled too, and the offset corner shows that the box starts at the first
       // square, not at the origin.
       surface_exposed(w, Surface::client, squares(33, {5, 4}));
     },
     {{5, 4, 327, 262}},
     {},
     {5, 4, 327, 262},
     1},
    {"InvalidationFloodPaintsItsBoundingBox",
     [](HWND w) {
       // The same limit holds when the 33 pieces build up over separate calls.
       for (const RECT& square : squares(33)) invalidate(w, square, TRUE);
     },
     {{0, 0, 322, 258}},
     {},
     {0, 0, 322, 258},
     1},
    // Merged, the frame's pieces are cut to the frame again: here a square in
    // the bottom edge, then 32 on the caption, give a box around the client area.
    {"FrameFloodPaintsTheFrameOfItsBoundingBox",
     [](HWND w) {
       std::vector<RECT> areas = squares(32);
       // Keeps the squares' columns but moves them to rows 2 and 3, inside the caption.
       for (RECT& area : areas) area.top = 2, area.bottom = 4;
       // The 33rd piece takes the list past the limit and stretches the box from row 2 to the
       // bottom. Its right side, 312, stops short of the right edge, so only caption, left edge
       // and bottom strips are expected.
       areas.insert(areas.begin(), {0, kOuterSize.cy - 2, 2, kOuterSize.cy});
       surface_exposed(w, Surface::frame, areas);
     },
     {},
     {{0, 2, 312, kClientTop},
      {0, kClientTop, kEdge, kClientTop + kClientHeight},
      {0, kClientTop + kClientHeight, 312, kOuterSize.cy}},
     {},
     1},
    {"ExposeAndInvalidationMerge",
     [](HWND w) {
       // An expose asks for erasing by itself, so both areas are filled although the invalidation
       // passes FALSE.
       surface_exposed(w, Surface::client, {{0, 0, 10, 10}});
       invalidate(w, {50, 50, 60, 60}, FALSE);
     },
     {{0, 0, 10, 10}, {50, 50, 60, 60}},
     {},
     {0, 0, 60, 60},
     1},
    {"ExposedCaptionPartOnly",
     [](HWND w) {
       surface_exposed(w, Surface::frame, {{100, 0, 200, kClientTop}});
     },
     {},
     {{100, 0, 200, kClientTop}},
     {},
     1},
    {"FrameExposeLeavesTheClientToItsOwn",
     [](HWND w) {
       // The rectangle covers the client area as well, but a frame expose must not fill it.
       surface_exposed(w, Surface::frame, {{0, 0, kOuterSize.cx, kOuterSize.cy}});
     },
     {},
     {{0, 0, kOuterSize.cx, kClientTop},
      {0, kClientTop, kEdge, kOuterSize.cy},
      {kOuterSize.cx - kEdge, kClientTop, kOuterSize.cx, kOuterSize.cy},
      {0, kOuterSize.cy - kEdge, kOuterSize.cx, kOuterSize.cy}},
     {},
     1},
};

// A captioned window with a 400 x 300 client area, already painted once.
class PaintedWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    use_null_display();
    brush_ = CreateSolidBrush(RGB(1, 2, 3));
    WNDCLASSA fields{};
    fields.lpfnWndProc = painting_procedure;
    fields.hbrBackground = brush_;
    fields.lpszClassName = "Painted";
    ASSERT_NE(RegisterClassA(&fields), 0);
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    RECT outer{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&outer, style, FALSE);
    // Only the adjusted size is used; the window's outer corner is at (100, 200).
    window_ = CreateWindowExA(0, "Painted", "Painted", style, 100, 200, outer.right - outer.left,
                              outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    play({});  // the first paint
    paints.clear();
    null_display_clear_drawings();
  }
  void TearDown() override {
    // The window goes before its class, which cannot be unregistered while a window uses it.
    DestroyWindow(window_);
    UnregisterClassA("Painted", nullptr);
    DeleteObject(brush_);
  }

  HBRUSH brush_ = nullptr;
  HWND window_ = nullptr;
};

class UpdateRegionTest : public PaintedWindowTest, public testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateRegionTest, PaintsOnceWhatWaitsAndOnlyThat) {
  const UpdateCase& c = GetParam();
  // The request runs when the loop would otherwise block, so whatever it leaves pending is painted
  // by the same loop before play() returns.
  play({[&] { c.request(window_); }});
  // Must stop the test on a mismatch, since paints.front() below needs an element.
  ASSERT_EQ(paints.size(), size_t(c.paint_count));
  if (c.paint_count > 0) {
    const RECT& box = paints.front().rcPaint;
    EXPECT_THAT((std::vector<LONG>{box.left, box.top, box.right, box.bottom}),
                testing::ElementsAre(c.paint_box.left, c.paint_box.top, c.paint_box.right, c.paint_box.bottom));
    EXPECT_FALSE(paints.front().fErase) << "the class brush erased it";
  }
  // Comparing with "" makes a failure print the pixel count and the first differing position.
  EXPECT_EQ(filled(window_, Surface::client, kClientSize).difference(pixels_of(c.client_filled, kClientSize)), "");
  EXPECT_EQ(filled(window_, Surface::frame, kOuterSize).difference(pixels_of(c.frame_filled, kOuterSize)), "");
}

INSTANTIATE_TEST_SUITE_P(Requests, UpdateRegionTest, testing::ValuesIn(kUpdateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a class brush the erase is left to the paint, and fErase says so.
TEST_F(PaintedWindowTest, FEraseTellsThePaintToEraseWhenNoBrushDid) {
  // Changes the class, not just this window; the fixture registers the class afresh for each test,
  // so the change does not carry over.
  SetClassLongPtrA(window_, GCLP_HBRBACKGROUND, 0);
  // The second step waits until the loop is idle again, after the first paint, so the two requests
  // give two paints and do not merge.
  play({[&] { invalidate(window_, {0, 0, 10, 10}, TRUE); }, [&] { invalidate(window_, {0, 0, 10, 10}, FALSE); }});
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_TRUE(paints[0].fErase);
  EXPECT_FALSE(paints[1].fErase);
}

// Text is drawn under the same clip as fills, and not at all where the clip
// keeps none of it.
TEST_F(PaintedWindowTest, TextOutsideTheRegionIsNotDrawn) {
  // Invalidated without erase, so BeginPaint records no background fill and text is the only
  // drawing to count. It is called directly here, with no WM_PAINT dispatched.
  invalidate(window_, {0, 0, 50, 20}, FALSE);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  // The second rectangle starts at row 100, well below the clip's last row, 19, so its text must
  // leave no record.
  RECT inside{0, 0, 50, 20}, outside{0, 100, 50, 120};
  DrawTextA(dc, "in", -1, &inside, DT_LEFT);
  DrawTextA(dc, "out", -1, &outside, DT_LEFT);
  EndPaint(window_, &paint);
  ASSERT_EQ(null_display_drawings().size(), 1u);
  const NullDrawing& text = null_display_drawings().front();
  EXPECT_EQ(text.text, "in");
  ASSERT_TRUE(text.clip.has_value());
  EXPECT_EQ(text.clip->size(), 1u);
}

}  // namespace
