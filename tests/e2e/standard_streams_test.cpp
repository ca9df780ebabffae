// The process's standard streams as the programs find them: closed ones are
// opened on /dev/null before anything else takes their numbers, and a broken
// pipe is an error the script sees, not the end of the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/program.h"
#include "harness/session.h"
#include "harness/x_client.h"
#include "harness/x_server.h"

namespace e2e {
namespace {

struct ClosedCase {
  const char* name;
  std::vector<int> closed;
};
void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

const std::vector<ClosedCase> kClosedCases = {
    {"standard_input", {0}},
    {"standard_output", {1}},
    {"standard_error", {2}},
    {"all_three", {0, 1, 2}},
};

std::string target_of(pid_t pid, int descriptor) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor), error)
      .string();
}

class ClosedAtStart : public testing::TestWithParam<ClosedCase> {};

// Otherwise the configuration file or the X connection takes the number, and
// what is written to the stream goes into it.
TEST_P(ClosedAtStart, IsOpenedOnDevNull) {
  Launch run = launch(Program::plenion, "width = 320 height = 200 background = {r = 0, g = 0, b = 0}",
                      x_server().display_name());
  run.closed_streams = GetParam().closed;
  RunningProgram program(run);
  XClient& x = x_client();
  Window top = x.wait_for_top_level(window_title(Program::plenion), program.pid());
  for (int stream : GetParam().closed) EXPECT_EQ(target_of(program.pid(), stream), "/dev/null") << stream;
  x.send_delete_window(top);
  EXPECT_EQ(program.wait(), ExitStatus::code(0));
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedAtStart, testing::ValuesIn(kClosedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The script writes into a pipe whose reader has gone and gets the error
// back; a program the script starts dies of its own broken pipe as usual,
// silently, instead of inheriting an ignored SIGPIPE and complaining.
TEST(BrokenPipe, IsAnErrorTheScriptSees) {
  const std::string script = R"(
    local pipe = io.popen("exec true", "w")
    os.execute("sleep 0.2")
    local written, message = pipe:write(string.rep("x", 65536))
    if written then written, message = pipe:flush() end
    assert(not written, "the write into a pipe without a reader succeeded")
    assert(message:find("Broken pipe"), message)
    os.execute("yes | head -c 1 >/dev/null")
    width = 320 height = 200 background = {r = 0, g = 0, b = 0})";
  RunningProgram program(launch(Program::plenion, script, x_server().display_name()));
  XClient& x = x_client();
  Window top = x.wait_for_top_level(window_title(Program::plenion), program.pid());
  x.send_delete_window(top);
  EXPECT_EQ(program.wait(), ExitStatus::code(0));
  EXPECT_EQ(program.standard_error(), "");
}

}  // namespace
}  // namespace e2e
