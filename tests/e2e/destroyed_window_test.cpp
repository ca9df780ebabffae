// A top-level destroyed by another client of the server, as a desktop tool's
// "destroy window" does: the program takes it as a close request, the main
// window's ending with status 0 and the error box's with status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/program.h"
#include "harness/session.h"
#include "harness/x_client.h"
#include "harness/x_server.h"

namespace e2e {
namespace {

struct DestroyCase {
  const char* name;
  std::string config;
  bool error_box;
  bool menu_open;  // the window menu's own loop runs when the window goes
  int status;
};
void PrintTo(const DestroyCase& c, std::ostream* out) { *out << c.name; }

const std::vector<DestroyCase> kCases = {
    {"main_window", size_config(320, 200), false, false, 0},
    {"main_window_with_its_menu_open", size_config(320, 200), false, true, 0},
    {"error_box", "width = 'wide' height = 200", true, false, 1},
};

class DestroyedElsewhere : public testing::TestWithParam<DestroyCase> {};

TEST_P(DestroyedElsewhere, IsACloseRequest) {
  const DestroyCase& c = GetParam();
  XClient& x = x_client();
  RunningProgram program(launch(Program::brevion, c.config, x_server().display_name()));
  Window top = x.wait_for_top_level(c.error_box ? "Error" : window_title(Program::brevion), program.pid());
  x.wait_for_focus(top);
  if (c.menu_open) {
    std::vector<Window> before = x.top_levels();
    x.chord({"Alt_L", "space"});
    ASSERT_TRUE(eventually([&] { return x.top_levels().size() > before.size(); })) << "no window menu";
  }

  x.destroy(top);

  EXPECT_EQ(program.wait(), ExitStatus::code(c.status));
  EXPECT_EQ(program.standard_error(), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, DestroyedElsewhere, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
