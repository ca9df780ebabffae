// The X server killed under a running program, whatever it was showing or
// doing: it ends with status 1 and its one line on standard error. Each test
// kills a server of its own, never the one the test process shares.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/frame.h"
#include "harness/program.h"
#include "harness/session.h"
#include "harness/x_client.h"
#include "harness/x_server.h"

namespace e2e {
namespace {

// Generous for a loaded machine; a program that hangs on the lost connection never gets there.
constexpr std::chrono::milliseconds kEndsWithin = 10s;

constexpr char kGood[] = "width = 640 height = 480 background = {r = 0, g = 0, b = 255}";
constexpr char kBad[] = "width = 'wide' height = 480";

// What the program is in the middle of when the server goes.
using Busy = std::function<void(XClient&, Window shown)>;

struct FaultCase {
  const char* name;
  Program program;
  std::string config;
  bool error_box;
  Busy busy;
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

void just_shown(XClient&, Window) {}

// A modal loop of its own reads X events while the menu is open.
void window_menu_open(XClient& x, Window) { open_window_menu_by_keyboard(x); }

const std::vector<FaultCase> kCases = {
    {"brevion_main_window", Program::brevion, kGood, false, just_shown},
    {"plenion_main_window", Program::plenion, kGood, false, just_shown},
    {"brevion_error_box", Program::brevion, kBad, true, just_shown},
    {"plenion_error_box", Program::plenion, kBad, true, just_shown},
    {"brevion_window_menu_open", Program::brevion, kGood, false, window_menu_open},
    // The move loop holds a pointer grab while the button is down.
    {"brevion_caption_drag_held", Program::brevion, kGood, false, hold_caption_drag},
    {"plenion_error_box_drag_held", Program::plenion, kBad, true, hold_caption_drag},
};

class ServerKilled : public testing::TestWithParam<FaultCase> {};

TEST_P(ServerKilled, EndsWithStatusOneAndItsLine) {
  const FaultCase& c = GetParam();
  PrivateXServer server;
  auto x = std::make_unique<XClient>(server.display_name());
  RunningProgram program(launch(c.program, c.config, server.display_name()));
  Window shown = x->wait_for_top_level(c.error_box ? "Error" : window_title(c.program), program.pid());
  x->wait_for_focus(shown);
  c.busy(*x, shown);
  ASSERT_TRUE(program.running());

  // Ours goes first: Xlib would end the test process too on the lost connection.
  x.reset();
  server.crash();

  EXPECT_EQ(program.wait(kEndsWithin), ExitStatus::code(1));
  EXPECT_EQ(program.standard_error(), program_name(c.program) + ": lost the connection to the X server\n");
}

INSTANTIATE_TEST_SUITE_P(Situations, ServerKilled, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
