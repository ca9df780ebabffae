// AdjustWindowRect as a table: the frame and caption each style adds, and
// the wrap-around of coordinates at the 32-bit limits.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

namespace {

// Each row pairs a client rectangle, style and menu flag with the window rectangle
// AdjustWindowRect must turn it into. The parameterized test runs once per row and compares the
// four edges, and a separate test covers a null pointer.
struct AdjustCase {
  const char* name;
  DWORD style;
  BOOL menu;
  RECT client;
  RECT expected;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the row's name instead of
// its raw bytes.
void PrintTo(const AdjustCase& adjust, std::ostream* out) { *out << adjust.name; }

constexpr LONG kMin = INT32_MIN;
constexpr LONG kMax = INT32_MAX;
constexpr DWORD kMainWindow = WS_CAPTION | WS_SYSMENU;

// Expected edges are client edges moved outwards: a caption gives 3 on each side plus 19 more on
// top, so top 200 becomes 178, and a menu bar takes another 19. In the wrapping rows kMin - 3
// comes out as kMax - 2; the table spells it that way because kMin - 3 itself would overflow a
// signed constant.
const AdjustCase kCases[] = {
    {"CaptionAndSystemMenu", kMainWindow, FALSE, {0, 0, 400, 300}, {-3, -22, 403, 303}},
    {"VisibleMainWindow", kMainWindow | WS_VISIBLE, FALSE, {100, 200, 500, 500}, {97, 178, 503, 503}},
    {"CaptionAlone", WS_CAPTION, FALSE, {0, 0, 10, 10}, {-3, -22, 13, 13}},
    {"DialogFrameWithoutCaption", WS_DLGFRAME, FALSE, {0, 0, 10, 10}, {-3, -3, 13, 13}},
    {"BorderOnly", WS_BORDER, FALSE, {10, 10, 20, 20}, {9, 9, 21, 21}},
    {"NoStyle", 0, FALSE, {5, 6, 7, 8}, {5, 6, 7, 8}},
    {"SystemMenuWithoutCaption", WS_SYSMENU, FALSE, {5, 6, 7, 8}, {5, 6, 7, 8}},
    {"MenuBarAddsToTheTop", kMainWindow, TRUE, {0, 0, 400, 300}, {-3, -41, 403, 303}},
    {"MenuBarWithoutFrame", 0, TRUE, {0, 0, 400, 300}, {0, -19, 400, 300}},
    {"EmptyRectangle", kMainWindow, FALSE, {0, 0, 0, 0}, {-3, -22, 3, 3}},
    {"InvertedRectangle", kMainWindow, FALSE, {50, 50, 10, 10}, {47, 28, 13, 13}},
    {"WrapsAtTheLimits", kMainWindow, FALSE, {kMin, kMin, kMax, kMax}, {kMax - 2, kMax - 21, kMin + 2, kMin + 2}},
    {"WrapsWithMenuBar", kMainWindow, TRUE, {kMin + 10, kMin + 10, 0, 0}, {kMin + 7, kMax - 30, 3, 3}},
    {"JustInsideTheLimits",
     kMainWindow,
     FALSE,
     {kMin + 22, kMin + 22, kMax - 3, kMax - 3},
     {kMin + 19, kMin, kMax, kMax}},
};

class AdjustWindowRectTest : public testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustWindowRectTest, AddsTheNonclientArea) {
  const AdjustCase& adjust = GetParam();
  // The call rewrites its argument in place, so it gets a copy of the const row.
  RECT rect = adjust.client;
  EXPECT_TRUE(AdjustWindowRect(&rect, adjust.style, adjust.menu));
  EXPECT_EQ(rect.left, adjust.expected.left);
  EXPECT_EQ(rect.top, adjust.expected.top);
  EXPECT_EQ(rect.right, adjust.expected.right);
  EXPECT_EQ(rect.bottom, adjust.expected.bottom);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Styles, AdjustWindowRectTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdjustWindowRect, RefusesANullRectangle) { EXPECT_FALSE(AdjustWindowRect(nullptr, kMainWindow, FALSE)); }

}  // namespace
