// An 8-bit PseudoColor screen whose colormap another client has filled: no
// colour can be allocated, and each becomes the nearest one the map holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/frame.h"
#include "harness/full_colormap.h"
#include "harness/program.h"
#include "harness/session.h"
#include "harness/wait.h"
#include "harness/x_server.h"

namespace e2e {
namespace {

// Checks that a program which can get no colour cells of its own still paints its caption and
// client area in the closest colours available. Each case starts a private 8-bit server, fills its
// colormap and only then launches the program, since cells still free at that point could be
// allocated. The expected colour is worked out from the filled map, and captures of both areas are
// compared with it.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kCaptionColour{0, 84, 153};

struct ColourCase {
  const char* name;
  Program program;
  std::string config;
  // The colour asked for, not the one expected on screen; the test looks up the nearest entry to
  // it.
  Rgb client;  // what the client area is painted in
};
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

const std::vector<ColourCase> kCases = {
    {"brevion_button_face", Program::brevion, size_config(320, 200), {240, 240, 240}},
    {"plenion_background",
     Program::plenion,
     size_config(320, 200) + " background = {r = 10, g = 200, b = 30}",
     {10, 200, 30}},
};

class FullColormapScreen : public testing::TestWithParam<ColourCase> {};

TEST_P(FullColormapScreen, PaintsTheNearestColoursTheColormapHolds) {
  const ColourCase& c = GetParam();
  ServerOptions options;
  options.screen = "1280x1024x8";
  PrivateXServer server(options);
  FullColormap colormap(server.display_name());
  RunningProgram program(launch(c.program, c.config, server.display_name()));

  const Rect outer{frame::kMainWindowCorner.x, frame::kMainWindowCorner.y, frame::outer_width(320),
                   frame::outer_height(200)};
  const Rect bar = frame::caption(outer);
  struct Patch {
    const char* what;
    Rect area;
    Rgb wanted;
  };
  // Of the caption, only the right half less its last 20 pixels is compared, since every pixel of
  // a patch must have the one colour.
  for (const Patch& patch :
       {Patch{"the caption", {bar.x + bar.width / 2, bar.y, bar.width / 2 - 20, bar.height}, kCaptionColour},
        Patch{"the client area", frame::client(outer), c.client}}) {
    const Rgb nearest = colormap.nearest(patch.wanted);
    ASSERT_NE(nearest, kBlack) << "the colormap the test filled holds nothing near " << patch.what;
    Image image;
    // Also stops waiting once the program has ended. `image` keeps the last capture, which the
    // check below judges and describes.
    eventually([&] { return (image = colormap.capture(patch.area)).all(nearest) || !program.running(); });
    EXPECT_TRUE(image.all(nearest)) << patch.what << ": " << image.mismatch(nearest);
  }
  EXPECT_TRUE(program.running()) << program.standard_error();
}

INSTANTIATE_TEST_SUITE_P(Programs, FullColormapScreen, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
