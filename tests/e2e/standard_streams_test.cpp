// The process's standard streams as the programs find them: closed ones keep
// their numbers, on /dev/null (or a pipe where there is none) opened so that
// they still fail as closed ones do, before anything else takes the numbers;
// and a broken pipe is an error the script sees, not the end of the program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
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

// The script checks that each closed stream still fails as a closed one
// does; it shows the window only then.
std::string script_checking(const std::vector<int>& closed) {
  const char* const checks[] = {
      "local line, message = io.read() assert(line == nil and message:find('Bad file descriptor'), message) ",
      "local done, message = io.stdout:write('x'):flush() assert(not done and message:find('Bad file descriptor'), "
      "message) ",
      "local done, message = io.stderr:write('x') assert(not done and message:find('Bad file descriptor'), message) ",
  };
  std::string script;
  for (int stream : closed) script += checks[stream];
  return script + "width = 320 height = 200 background = {r = 0, g = 0, b = 0}";
}

class ClosedAtStart : public testing::TestWithParam<ClosedCase> {};

// Otherwise the configuration file or the X connection takes the number, and
// what is written to the stream goes into it.
TEST_P(ClosedAtStart, KeepsItsNumberAndStillFails) {
  Launch run = launch(Program::plenion, script_checking(GetParam().closed), x_server().display_name());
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

// A mount namespace (in a user namespace of its own where that is needed) in
// which /dev is an empty tmpfs, as in a bare chroot or container; none where
// the machine allows no such namespace.
std::optional<std::vector<std::string>> without_dev_null() {
  for (const char* options : {"-rm", "-m"}) {
    std::string probe =
        std::string(E2E_UNSHARE_PATH " ") + options + " sh -c 'mount -t tmpfs none /dev' >/dev/null 2>&1";
    int status = std::system(probe.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      return std::vector<std::string>{E2E_UNSHARE_PATH, options, "/bin/sh", "-c",
                                      "mount -t tmpfs none /dev && exec \"$0\" \"$@\""};
  }
  return std::nullopt;
}

TEST(WithoutDevNull, NoStandardStreamBecomesTheConnection) {
  std::optional<std::vector<std::string>> wrapper = without_dev_null();
  if (!wrapper) GTEST_SKIP() << "this machine allows no mount namespace (unshare -rm and unshare -m both fail)";
  Launch run = launch(Program::plenion, script_checking({0, 1, 2}), x_server().display_name());
  run.wrapper = *wrapper;
  run.closed_streams = {0, 1, 2};
  RunningProgram program(run);
  XClient& x = x_client();
  Window top = x.wait_for_top_level(window_title(Program::plenion), program.pid());
  for (int stream : {0, 1, 2}) EXPECT_EQ(target_of(program.pid(), stream).rfind("pipe:", 0), 0u) << stream;
  x.send_delete_window(top);
  EXPECT_EQ(program.wait(), ExitStatus::code(0));
}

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
