// plenion's background on a real X server beyond the README's colours (which
// run on both builds in readme_test.cpp): the frame untouched, an uncovered
// patch repainted alone, brevion ignoring it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness/frame.h"
#include "harness/session.h"

namespace e2e {
namespace {

constexpr Rgb kButtonFace{240, 240, 240};

std::string config_with(const std::string& background) { return "width = 320 height = 200 background = " + background; }

class Background : public testing::Test {
 protected:
  Window show(Program program, const std::string& config) {
    program_ = start_shown(program, config);
    Window top = wait_for_window(*program_, window_title(program));
    return top;
  }

  // Waits for the client area to be all `colour`; says what it shows otherwise.
  bool client_becomes(Window top, Rgb colour, const std::string& when) {
    Rect client = frame::client(x_.geometry(top));
    Image image;
    if (eventually([&] { return (image = x_.capture(client)).all(colour); })) return true;
    ADD_FAILURE() << when << ": " << image.mismatch(colour) << " (saved " << save_for_inspection(image, when) << ")";
    return false;
  }

  void close(Window top) {
    x_.send_delete_window(top);
    EXPECT_EQ(program_->wait(), ExitStatus::code(0));
  }

  XClient& x_ = x_client();
  std::unique_ptr<RunningProgram> program_;
};

// The frame and caption keep the stand-in's colours whatever the background:
// two plenion windows differing only in colour have identical frames.
TEST_F(Background, LeavesTheFrameAndCaptionAlone) {
  auto frame_of = [&](const std::string& table, Rgb colour) {
    Window top = show(Program::plenion, config_with(table));
    x_.wait_for_focus(top);
    client_becomes(top, colour, table);
    Rect outer = x_.geometry(top);
    Image image = settled_image(outer);
    Rect client = frame::client(outer);
    for (int y = client.y - outer.y; y < client.y - outer.y + client.height; ++y)
      for (int x = client.x - outer.x; x < client.x - outer.x + client.width; ++x) image.set(x, y, {});
    close(top);
    return image;
  };
  Image red = frame_of("{r = 255, g = 0, b = 0}", {255, 0, 0});
  Image green = frame_of("{r = 0, g = 255, b = 0}", {0, 255, 0});
  EXPECT_TRUE(red == green) << red.difference(green) << " (saved " << save_for_inspection(red, "red") << " and "
                            << save_for_inspection(green, "green") << ")";
  EXPECT_EQ(red.count({255, 0, 0}), 0u) << "the red background shows in the frame";
}

// Every pixel of a large window is marked after its first paint; a patch
// uncovered then is painted again, and nothing else is: neither the rest of
// the client area nor the frame.
TEST_F(Background, RepaintsOnlyTheUncoveredPatch) {
  constexpr Rgb kRed{255, 0, 0};
  constexpr Rgb kMarker{0, 255, 255};
  Window top = show(Program::plenion, "width = 1100 height = 750 background = {r = 255, g = 0, b = 0}");
  if (!client_becomes(top, kRed, "shown")) return;
  Rect outer = x_.geometry(top);
  settled_image(outer);
  x_.paint(top, {0, 0, outer.width, outer.height}, kMarker);
  for (Window child : x_.children(top)) {
    Rect area = x_.geometry(child);
    x_.paint(child, {0, 0, area.width, area.height}, kMarker);
  }
  Rect client = frame::client(outer);
  Rect patch{client.x + 600, client.y + 400, 20, 20};
  x_.destroy(x_.cover(patch, {0, 0, 0}));
  Image image;
  ASSERT_TRUE(eventually([&] { return (image = x_.capture(patch)).all(kRed); })) << image.mismatch(kRed);

  // The frame would have been drawn before the patch, and the rest of the client with it.
  Image window = x_.capture(outer);
  for (int y = patch.y; y < patch.y + patch.height; ++y)
    for (int x = patch.x; x < patch.x + patch.width; ++x) window.set(x - outer.x, y - outer.y, kMarker);
  EXPECT_TRUE(window.all(kMarker)) << window.mismatch(kMarker) << " (saved " << save_for_inspection(window, "window")
                                   << ")";
  close(top);
}

// brevion never reads a background, good or bad.
class BrevionBackground : public Background, public testing::WithParamInterface<std::string> {};

TEST_P(BrevionBackground, StaysButtonFace) {
  Window top = show(Program::brevion, config_with(GetParam()));
  client_becomes(top, kButtonFace, "shown");
  close(top);
}

INSTANTIATE_TEST_SUITE_P(Tables, BrevionBackground, testing::Values("{r = 255, g = 0, b = 0}", "'not a table'"),
                         [](const auto& info) { return info.index == 0 ? "valid_table" : "invalid_table"; });

}  // namespace
}  // namespace e2e
