// plenion's background: pack_rgb's wrap-around as a table, and the class
// brush that apply_window_background installs and the next paint uses.
#include "app/background.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "display_backend.h"
#include "driver.h"
#include "null_display.h"
#include "services/window_services.h"

namespace {

struct PackCase {
  int32_t red, green, blue;
  COLORREF expected;
};

void PrintTo(const PackCase& pack, std::ostream* out) {
  *out << "(" << pack.red << ", " << pack.green << ", " << pack.blue << ")";
}

const PackCase kPacks[] = {
    {0, 0, 0, 0},
    {255, 128, 0, 33023},
    {255, 255, 255, 0xFFFFFF},
    {256, 0, 0, 256},  // carries into green: the same as (0, 1, 0)
    {0, 1, 0, 256},
    {0, 0, 256, 0x1000000},
    {-1, 0, 0, 0xFFFFFFFF},
    {0, -1, 0, 0xFFFFFF00},
    {300, 200, 100, 0x64C92C},
    {INT32_MAX, 1, 0, 0x800000FF},
    {INT32_MIN, INT32_MIN, INT32_MIN, 0x80000000},
};

class PackRgbTest : public testing::TestWithParam<PackCase> {};

TEST_P(PackRgbTest, AddsTheComponentsWithWrapAround) {
  EXPECT_EQ(pack_rgb(GetParam().red, GetParam().green, GetParam().blue), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Components, PackRgbTest, testing::ValuesIn(kPacks));

class BackgroundTest : public testing::Test {
 protected:
  void SetUp() override {
    use_null_display();
    init_window_services();
    window_ = open_window(0, 100, 200, 400, 300, WS_CAPTION | WS_SYSMENU, "Lua plenion Example");
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(wait_window_event(), static_cast<UINT>(WM_PAINT));
    null_display_clear_drawings();
  }
  void TearDown() override {
    release_window_background();
    close_all_windows();
  }
  HWND window_ = nullptr;
};

// The configured colour is painted as the COLORREF that pack_rgb made: with
// bit 24 set its low 16 bits are an index into the default palette, otherwise
// its low 24 bits are the colour.
struct PaintedCase {
  int32_t red, green, blue;
  COLORREF painted;
};

void PrintTo(const PaintedCase& paint, std::ostream* out) {
  *out << "(" << paint.red << ", " << paint.green << ", " << paint.blue << ")";
}

const PaintedCase kPainted[] = {
    {255, 0, 0, RGB(255, 0, 0)},      {300, 200, 100, RGB(44, 201, 100)}, {-1, 0, 0, RGB(0, 0, 0)},
    {256, 0, 0, RGB(0, 1, 0)},        {0, 0, 256, RGB(0, 0, 0)},          {1, 0, 256, RGB(128, 0, 0)},
    {12, 0, 256, RGB(128, 128, 128)}, {20, 0, 256, RGB(0, 0, 0)},         {1, 2, 512, RGB(1, 2, 0)},
    {1, 1, 256, RGB(0, 0, 0)},        {5, 6, 1031, RGB(5, 6, 7)},
};

class BackgroundPaintTest : public BackgroundTest, public testing::WithParamInterface<PaintedCase> {};

TEST_P(BackgroundPaintTest, NextPaintFillsTheClientAreaWithTheColour) {
  const PaintedCase& paint = GetParam();
  apply_window_background(window_, {400, 300, paint.red, paint.green, paint.blue});
  EXPECT_EQ(wait_window_event(), static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(null_display_client_fill(window_), paint.painted);

  // And again whenever the window is uncovered.
  null_display_clear_drawings();
  null_display_script({[&] { surface_exposed(window_, Surface::client, {{0, 0, 50, 50}}); }});
  EXPECT_EQ(wait_window_event(), static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(null_display_client_fill(window_), paint.painted);
}

INSTANTIATE_TEST_SUITE_P(Colours, BackgroundPaintTest, testing::ValuesIn(kPainted));

TEST_F(BackgroundTest, ReleaseDeletesTheBrushOnce) {
  apply_window_background(window_, {400, 300, 1, 2, 3});
  auto brush = reinterpret_cast<HGDIOBJ>(GetClassLongPtrA(window_, GCLP_HBRBACKGROUND));
  release_window_background();
  EXPECT_FALSE(DeleteObject(brush)) << "the brush was still alive after release";
  release_window_background();  // nothing left to release
}

}  // namespace
