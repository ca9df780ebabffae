// DISPLAY as the programs read it (libxcb's forms: [host]:N[.S], unix:N):
// every form that names a server they may use shows the window, and every one that does not (nothing listening, a
// refused cookie, a screen the server lacks) gives the no-display line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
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

constexpr char kNoWindow[] = "Error: Cannot create main window!\n";

enum class Cookie { none, the_servers, another };

struct DisplayCase {
  const char* name;
  bool tcp;  // the server listens on TCP too
  bool demands_cookie;
  Cookie given;                             // in the program's XAUTHORITY
  std::string before_number, after_number;  // DISPLAY around the server's display number
  bool shows;
};
void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

const std::vector<DisplayCase> kCases = {
    {"number", false, false, Cookie::none, ":", "", true},
    {"number_and_screen", false, false, Cookie::none, ":", ".0", true},
    {"unix_socket", false, false, Cookie::none, "unix:", "", true},
    {"host_over_tcp", true, true, Cookie::the_servers, "localhost:", "", true},
    {"cookie_accepted", false, true, Cookie::the_servers, ":", "", true},
    {"host_not_listening", false, false, Cookie::none, "localhost:", "", false},
    {"cookie_refused", false, true, Cookie::another, ":", "", false},
    {"no_cookie_for_a_server_that_demands_one", false, true, Cookie::none, ":", "", false},
    {"screen_beyond_the_servers", false, false, Cookie::none, ":", ".1", false},
};

// The test's own connection, presenting `cookies` when there are any.
std::unique_ptr<XClient> connect(const PrivateXServer& server, const std::optional<std::filesystem::path>& cookies) {
  std::optional<std::string> before;
  if (const char* set = getenv("XAUTHORITY")) before = set;
  if (cookies) setenv("XAUTHORITY", cookies->c_str(), 1);
  auto client = std::make_unique<XClient>(server.display_name());
  if (before)
    setenv("XAUTHORITY", before->c_str(), 1);
  else
    unsetenv("XAUTHORITY");
  return client;
}

class DisplayName : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayName, ShowsTheWindowOrGivesTheNoDisplayLine) {
  const DisplayCase& c = GetParam();
  TemporaryDirectory files;
  const std::string cookie = random_cookie();
  ServerOptions options;
  options.tcp = c.tcp;
  if (c.demands_cookie) {
    options.auth_file = files.path() / "server-cookies";
    write_auth_file(options.auth_file, cookie);
  }
  // The test process's own XAUTHORITY never comes into it.
  const std::filesystem::path given = files.path() / "program-cookies";
  if (c.given != Cookie::none) write_auth_file(given, c.given == Cookie::the_servers ? cookie : random_cookie());
  PrivateXServer server(options);

  Launch run =
      launch(Program::brevion, size_config(64, 48), c.before_number + std::to_string(server.number()) + c.after_number);
  run.environment = {"XAUTHORITY=" + given.string()};
  if (!c.shows) {
    Outcome outcome = run_to_end(run);
    EXPECT_EQ(outcome.status, ExitStatus::code(1));
    // A server that refuses the connection says why, and the program passes that on first, as a line of its own.
    std::string refusal = c.demands_cookie ? "brevion: the X server refused the connection: " : "";
    EXPECT_TRUE(outcome.standard_error.starts_with(refusal)) << outcome.standard_error;
    EXPECT_EQ(std::count(outcome.standard_error.begin(), outcome.standard_error.end(), '\n'), c.demands_cookie ? 2 : 1)
        << outcome.standard_error;
    EXPECT_TRUE(outcome.standard_error.ends_with(kNoWindow)) << outcome.standard_error;
    return;
  }
  std::unique_ptr<XClient> x = connect(server, c.demands_cookie ? std::optional(given) : std::nullopt);
  RunningProgram program(run);
  Window top = x->wait_for_top_level(window_title(Program::brevion), program.pid());
  x->send_delete_window(top);
  EXPECT_EQ(program.wait(), ExitStatus::code(0));
  EXPECT_EQ(program.standard_error(), "");
}

INSTANTIATE_TEST_SUITE_P(Forms, DisplayName, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
