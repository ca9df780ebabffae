// The program's X resources destroyed by another client of the server. A
// top-level, as a desktop tool's "destroy window" does: the program takes it
// as a close request, the main window's ending with status 0 and the error
// box's with status 1. Its GC, which only a hostile client frees: the program
// says so once, and draws on with a new one.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "harness/frame.h"
#include "harness/program.h"
#include "harness/session.h"
#include "harness/wire_proxy.h"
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

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kCoverColour{255, 0, 255};
constexpr char kRedWindow[] = "width = 320 height = 200 background = {r = 255, g = 0, b = 0}";

size_t lines_starting(const std::string& text, const std::string& start) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    if (text.compare(at, start.size(), start) == 0) ++count;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return count;
}

// plenion, red, through a wire proxy that learns its first GC.
class LostGc : public testing::Test {
 protected:
  void SetUp() override {
    program_ = std::make_unique<RunningProgram>(launch(Program::plenion, kRedWindow, proxy_.display_name()));
    top_ = x_.wait_for_top_level(window_title(Program::plenion), program_->pid());
    client_ = frame::client(x_.geometry(top_));
    ASSERT_TRUE(eventually([&] { return x_.capture(client_).all(kRed); }));
  }

  // Covers the client area and uncovers it again: it must be painted anew.
  void uncover() const {
    x_.destroy(x_.cover(client_, kCoverColour));
    pause_for(100ms);
  }

  XClient& x_ = x_client();
  std::atomic<uint32_t> gc_{0};
  WireProxy proxy_{x_server().number(), [this](const ServerMessage& message, Relay&) {
                     if (!message.gcs.empty()) gc_ = message.gcs.front();
                   }};
  std::unique_ptr<RunningProgram> program_;
  Window top_ = 0;
  Rect client_;
};

TEST_F(LostGc, IsMadeAgainAndSaidOnce) {
  ASSERT_NE(gc_.load(), 0u);
  x_.free_gc(gc_);
  for (int i = 0; i < 5; ++i) {
    uncover();
    Image image;
    ASSERT_TRUE(eventually([&] { return (image = x_.capture(client_)).all(kRed); }))
        << "uncover " << i << ": " << image.mismatch(kRed);
  }
  x_.send_delete_window(top_);
  EXPECT_EQ(program_->wait(), ExitStatus::code(0));
  EXPECT_EQ(lines_starting(program_->standard_error(), "plenion: X error 13 "), 1u) << program_->standard_error();
}

}  // namespace
}  // namespace e2e
