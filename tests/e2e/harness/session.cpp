// The common waits of the windowed tests, with failure messages that say
// what was on the screen and how the program ended.
#include "harness/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "harness/frame.h"
#include "harness/wait.h"
#include "harness/x_server.h"

namespace e2e {

// Starts programs on the test's display and turns what they do on the screen into blocking calls
// that poll through eventually(). A test usually calls start_shown(), hands the result to
// wait_for_window(), and uses the Window for input or captures; bounds_of() then measures a
// captured image. The waits for windows and for the drag throw when patience runs out, whereas
// settled_image() returns its last capture even if the screen never came to rest.
std::unique_ptr<RunningProgram> start_shown(Program program, const std::optional<std::string>& config,
                                            Platform platform) {
  const std::string display = test_display();
  x_client();  // the server and our connection are up before the program starts
  return std::make_unique<RunningProgram>(launch(program, config, display, platform));
}

Window wait_for_window(RunningProgram& program, const std::string& title) {
  XClient& x = x_client();
  std::optional<Window> found;
  // The window is looked for before the program's end is checked, and an ended program stops the
  // polling at once instead of using up kPatience.
  eventually([&] { return (found = x.find_top_level(title, program.pid())).has_value() || !program.running(); });
  if (found) return *found;
  std::ostringstream text;
  text << "no window titled \"" << title << "\" appeared; ";
  if (!program.running()) {
    text << "the program ended with ";
    // running() has already stored the status, so this wait() returns immediately.
    PrintTo(program.wait(), &text);
    text << " and wrote \"" << program.standard_error() << "\" to standard error";
  } else {
    text << "on the screen: " << x.describe_top_levels();
  }
  throw std::runtime_error(text.str());
}

Window wait_for_new_top_level(const std::vector<Window>& before, XClient& x) {
  std::optional<Window> found;
  auto appeared = [&] {
    for (Window window : x.top_levels())
      if (std::find(before.begin(), before.end(), window) == before.end()) {
        found = window;
        return true;
      }
    return false;
  };
  if (eventually(appeared)) return *found;
  throw std::runtime_error("no new window appeared; on the screen: " + x.describe_top_levels());
}

Window open_window_menu_by_keyboard(XClient& x) {
  // Listed before the keys are sent; taken later, the list could already hold the menu, which
  // would then never count as new.
  std::vector<Window> before = x.top_levels();
  x.chord({"Alt_L", "space"});
  return wait_for_new_top_level(before, x);
}

void hold_caption_drag(XClient& x, Window top) {
  Rect before = x.geometry(top);
  Point grip = frame::caption_grip(before);
  x.move_pointer(grip);
  x.button(1, true);
  x.move_pointer({grip.x + 30, grip.y + 20});
  if (!eventually([&] { return x.geometry(top).x == before.x + 30; }))
    throw std::runtime_error("the window never followed the drag");
}

Image settled_image(Rect area) { return settled_image(x_client(), area); }

Image settled_image(const XClient& x, Rect area) {
  Image last = x.capture(area);
  // Pieces of a window may be painted a little apart (the client area, then
  // the frame), so one unchanged look is not enough.
  int unchanged = 0;
  eventually(
      [&] {
        Image now = x.capture(area);
        // Any difference starts the count again. The first comparison comes at once and the others
        // 100 ms apart, so a still screen takes about 200 ms plus the captures.
        unchanged = now == last ? unchanged + 1 : 0;
        last = std::move(now);
        return unchanged >= 3;
      },
      kPatience, 100ms);
  return last;
}

Rect bounds_of(const Image& image, Rgb colour, const Rect& area) {
  // The starting values lie outside the image, so the first match sets all four, and a `right`
  // still at -1 means no match. Matches from x 3 to 7 with area.x 100 give x 103 and width 5.
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.at(x, y) == colour) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {area.x + left, area.y + top, right - left + 1, bottom - top + 1};
}

std::string save_for_inspection(const Image& image, const std::string& what) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" + what + ".ppm";
  // Parameterised tests have '/' in their names, which would be taken as directories in the path.
  std::replace(name.begin(), name.end(), '/', '_');
  image.save(name);
  return name;
}

}  // namespace e2e
