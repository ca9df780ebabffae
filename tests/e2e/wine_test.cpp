// The Windows build's programs under Wine beyond the README's tables (those
// run on both builds in readme_test.cpp): the examples, the reader's
// rounding, the output on the way out and the command line.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "harness/frame.h"
#include "harness/session.h"
#include "harness/x_server.h"

namespace e2e {
namespace {

constexpr Rgb kRed{255, 0, 0};
// Wine's button face; Windows' own default is (240, 240, 240).
constexpr Rgb kWineButtonFace{245, 245, 245};

std::string example(Program program) {
  std::ifstream file(std::string(E2E_EXAMPLES_DIR) + "/" + config_file_name(program));
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

Rect main_window_outer(Size client) {
  return {frame::kMainWindowCorner.x, frame::kMainWindowCorner.y, frame::outer_width(client.width),
          frame::outer_height(client.height)};
}

class Wine : public testing::Test {
 protected:
  Window show(Program program, const std::string& config) {
    program_ = start_shown(program, config);
    return wait_for_window(*program_, window_title(program));
  }

  // The pixels of `colour` around and in the window lie exactly on `client`.
  void expect_client_area(Window top, Rect client, Rgb colour) {
    Rect outer = x_.geometry(top);
    Rect around{outer.x - 4, outer.y - 4, outer.width + 8, outer.height + 8};
    Image image;
    bool painted = eventually([&] { return bounds_of(image = x_.capture(around), colour, around) == client; });
    EXPECT_TRUE(painted) << "the pixels of that colour cover "
                         << testing::PrintToString(bounds_of(image, colour, around)) << " (saved "
                         << save_for_inspection(image, "window") << ")";
  }

  // With no window manager the X focus follows the pointer (Xvfb's
  // PointerRoot), so Enter is typed over the box; Wine hands it to the box's
  // own focus, the OK button.
  void press_enter_on(Window box) {
    x_.move_pointer(x_.geometry(box).centre());
    x_.tap("Return");
  }

  void close(Window top) {
    x_.send_delete_window(top);
    EXPECT_EQ(program_->wait(), ExitStatus::code(0));
    EXPECT_EQ(program_->standard_error(), "");
  }

  XClient& x_ = x_client();
  std::unique_ptr<RunningProgram> program_;
};

// ---- The examples: place, size and colour from X, the title, the close ---

TEST_F(Wine, PlenionExampleIsRedAtItsPlaceAndEndsWithZeroOnACloseRequest) {
  Window top = show(Program::plenion, example(Program::plenion));
  EXPECT_EQ(x_.geometry(top), main_window_outer({640, 480}));
  expect_client_area(top, frame::client(main_window_outer({640, 480})), kRed);
  close(top);
}

// The button face fills the frame's inner ring too, so the client area is
// checked inside and its caption for being another colour.
TEST_F(Wine, BrevionExampleKeepsTheButtonFaceAndEndsWithZeroOnACloseRequest) {
  Window top = show(Program::brevion, example(Program::brevion));
  Rect outer = main_window_outer({640, 480});
  EXPECT_EQ(x_.geometry(top), outer);
  Image client;
  EXPECT_TRUE(eventually([&] { return (client = x_.capture(frame::client(outer))).all(kWineButtonFace); }))
      << client.mismatch(kWineButtonFace);
  EXPECT_FALSE(x_.capture(frame::caption(outer)).all(kWineButtonFace));
  close(top);
}

// ---- Sizes as the reader rounds them -----------------------------------

struct RoundingCase {
  const char* name;
  std::string size;  // the script's width and height
  Size client;
};
void PrintTo(const RoundingCase& c, std::ostream* out) { *out << c.name; }

class WineRounding : public Wine, public testing::WithParamInterface<RoundingCase> {};

TEST_P(WineRounding, GivesTheClientAreaOnTheScreen) {
  const RoundingCase& c = GetParam();
  Window top = show(Program::plenion, c.size + " background = {r = 255, g = 0, b = 0}");
  expect_client_area(top, frame::client(main_window_outer(c.client)), kRed);
  close(top);
}

INSTANTIATE_TEST_SUITE_P(Table, WineRounding,
                         testing::Values(RoundingCase{"halves_to_even", "width = 200.5 height = 101.5", {200, 102}},
                                         RoundingCase{"strings", "width = ' 3e2 ' height = '99.5'", {300, 100}},
                                         RoundingCase{"below_half_and_half", "width = 150.49 height = 2.5", {150, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The way out ---------------------------------------------------------

// Windows' ExitProcess leaves the C library's buffers unwritten unless the
// program flushes them.
TEST_F(Wine, WhatTheScriptWroteReachesAFileOnTheWayOut) {
  program_ = start_shown(Program::brevion, "io.write('kept') width = 'wide'");
  press_enter_on(wait_for_window(*program_, "Error"));
  EXPECT_EQ(program_->wait(), ExitStatus::code(1));
  EXPECT_EQ(program_->standard_output(), "kept");
}

// ---- The command line ----------------------------------------------------

// Standard output is a file here, as when redirected at a prompt; the script,
// which would end the program otherwise, does not run.
TEST(WineCommandLine, VersionAnswersIntoAFile) {
  Launch run = launch(Program::brevion, "os.exit(7)", test_display());
  run.arguments = {"--version"};
  Outcome outcome = run_to_end(run);
  EXPECT_EQ(outcome.status, ExitStatus::code(0));
  EXPECT_EQ(outcome.standard_output, "brevion " E2E_VERSION "\n");
  EXPECT_EQ(outcome.standard_error, "");
}

}  // namespace
}  // namespace e2e
