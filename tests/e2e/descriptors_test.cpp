// Few descriptors to spare: the programs still reach the display, for the
// window and for the box, on a server that demands a cookie as well (the
// connection then needs its authorisation file besides its socket); and a
// script that holds every descriptor it can get and then fails still gets
// its box.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/program.h"
#include "harness/session.h"
#include "harness/x_client.h"
#include "harness/x_server.h"

namespace e2e {
namespace {

// Opens files until none is left and keeps them all.
constexpr char kHoldsEveryDescriptor[] =
    "held = {} while true do local file = io.open('brevion.lua') if not file then break end held[#held + 1] = file "
    "end ";

struct LimitCase {
  const char* name;
  std::string config;
  int descriptors;  // the limit: 0, 1 and 2 are the standard streams
  bool cookie;      // the server demands one, and the program has it in its XAUTHORITY
  bool error_box;
};
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

const std::string kGood = size_config(320, 200);
const std::string kBad = "width = 'wide'";

const std::vector<LimitCase> kCases = {
    {"one_free_window", kGood, 4, false, false},
    {"one_free_box", kBad, 4, false, true},
    {"two_free_window", kGood, 5, false, false},
    {"two_free_box", kBad, 5, false, true},
    {"two_free_window_with_a_cookie", kGood, 5, true, false},
    {"two_free_box_with_a_cookie", kBad, 5, true, true},
    {"script_holds_every_descriptor_then_fails", kHoldsEveryDescriptor + std::string("error('held ' .. #held)"), 64,
     false, true},
    {"script_holds_every_descriptor_then_fails_with_a_cookie",
     kHoldsEveryDescriptor + std::string("error('held ' .. #held)"), 64, true, true},
    {"script_holds_every_descriptor_then_succeeds", kHoldsEveryDescriptor + kGood, 64, false, false},
};

class FewDescriptors : public testing::TestWithParam<LimitCase> {
 protected:
  // A server of the test's own, demanding `cookie_` when the case has one.
  void SetUp() override {
    ServerOptions options;
    if (GetParam().cookie) {
      options.auth_file = files_.path() / "server-cookies";
      write_auth_file(options.auth_file, cookie_);
      write_auth_file(cookies_, cookie_);
    }
    server_ = std::make_unique<PrivateXServer>(options);
    setenv("XAUTHORITY", cookies_.c_str(), 1);
    x_ = std::make_unique<XClient>(server_->display_name());
  }

  TemporaryDirectory files_;
  const std::string cookie_ = random_cookie();
  const std::filesystem::path cookies_ = files_.path() / "cookies";  // none when the case has no cookie
  std::unique_ptr<PrivateXServer> server_;
  std::unique_ptr<XClient> x_;
};

TEST_P(FewDescriptors, StillReachTheDisplay) {
  const LimitCase& c = GetParam();
  Launch run = launch(Program::brevion, c.config, server_->display_name());
  run.wrapper = {E2E_PRLIMIT_PATH, "--nofile=" + std::to_string(c.descriptors)};
  run.environment = {"XAUTHORITY=" + cookies_.string()};
  RunningProgram program(run);
  const std::string title = c.error_box ? "Error" : window_title(Program::brevion);
  std::optional<Window> top;
  ASSERT_TRUE(eventually([&] { return (top = x_->find_top_level(title, program.pid())) || !program.running(); }));
  ASSERT_TRUE(top) << "no window titled \"" << title << "\"; the program ended with "
                   << testing::PrintToString(program.wait()) << " and wrote:\n"
                   << program.standard_error();
  x_->send_delete_window(*top);
  EXPECT_EQ(program.wait(), ExitStatus::code(c.error_box ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Limits, FewDescriptors, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
