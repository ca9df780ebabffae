// A termination, an interrupt or a hang-up while the window or the error box
// is up: the program ends with the status a shell gives that signal's end,
// 128 + its number, and everything the script wrote has reached its files.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "harness/program.h"
#include "harness/session.h"
#include "harness/x_client.h"
#include "harness/x_server.h"

namespace e2e {
namespace {

// Written without a newline into a redirected stdout, and into a file left
// open: both stay in the C library's buffers unless something flushes them.
constexpr char kWrites[] = "io.write('written by the script') kept = io.open('kept.txt', 'w') kept:write('kept') ";

struct SignalCase {
  const char* name;
  int signal;
  bool error_box;
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

const std::vector<SignalCase> kCases = {
    {"terminate_window", SIGTERM, false}, {"interrupt_window", SIGINT, false}, {"hang_up_window", SIGHUP, false},
    {"terminate_box", SIGTERM, true},     {"interrupt_box", SIGINT, true},     {"hang_up_box", SIGHUP, true},
};

class EndedBySignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EndedBySignal, WithItsStatusAndNothingLost) {
  const SignalCase& c = GetParam();
  const std::string config = std::string(kWrites) + (c.error_box ? "width = 'wide'" : size_config(320, 200));
  XClient& x = x_client();
  RunningProgram program(launch(Program::brevion, config, x_server().display_name()));
  x.wait_for_top_level(c.error_box ? "Error" : window_title(Program::brevion), program.pid());

  kill(program.pid(), c.signal);

  EXPECT_EQ(program.wait(), ExitStatus::code(128 + c.signal));
  EXPECT_EQ(program.standard_output(), "written by the script");
  EXPECT_EQ(read_file(program.working_directory() / "kept.txt"), "kept");
  EXPECT_EQ(program.standard_error(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// As under nohup: a signal the program was started ignoring stays ignored.
TEST(IgnoredHangUp, LeavesTheProgramRunning) {
  XClient& x = x_client();
  Launch run = launch(Program::brevion, size_config(320, 200), x_server().display_name());
  run.wrapper = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""};
  RunningProgram program(run);
  Window top = x.wait_for_top_level(window_title(Program::brevion), program.pid());
  kill(program.pid(), SIGHUP);
  pause_for(300ms);
  ASSERT_TRUE(program.running()) << testing::PrintToString(program.wait());
  x.send_delete_window(top);
  EXPECT_EQ(program.wait(), ExitStatus::code(0));
}

}  // namespace
}  // namespace e2e
