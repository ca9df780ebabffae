// A program running on the private server, and the waits that every
// windowed test starts with.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/program.h"
#include "harness/x_client.h"

namespace e2e {

// A client size, and the configuration that asks for it.
struct Size {
  int width;
  int height;
};
inline void PrintTo(const Size& size, std::ostream* out) { *out << size.width << "x" << size.height; }
inline std::string size_config(int width, int height) {
  return "width = " + std::to_string(width) + " height = " + std::to_string(height);
}

// Starts `program` in a fresh directory holding `config` (none when empty),
// on the display of the test process.
std::unique_ptr<RunningProgram> start_shown(Program program, const std::optional<std::string>& config,
                                            Platform platform = suite_platform());

// Waits for the program's viewable top-level titled `title`; throws, with how
// the program ended and what it wrote, when it ends first or nothing comes.
Window wait_for_window(RunningProgram& program, const std::string& title);

// Waits for a viewable top-level on `x`'s server that is not in `before` (a
// popup such as the window menu); throws when none comes.
Window wait_for_new_top_level(const std::vector<Window>& before, XClient& x = x_client());

// Opens the focused window's window menu with Alt+Space and waits for it to show.
Window open_window_menu_by_keyboard(XClient& x);

// Presses the left button on `top`'s caption and drags it by (30, 20), the
// button held: the move loop then waits for the button to go up. Throws when
// the window does not follow.
void hold_caption_drag(XClient& x, Window top);

// Waits until the image over `area` no longer changes, and returns it.
Image settled_image(Rect area);
// The same on the server `x` is connected to.
Image settled_image(const XClient& x, Rect area);

// The smallest rectangle holding every pixel of `colour` in `image`, in the
// coordinates of `area`, which the image shows; empty when there is none.
Rect bounds_of(const Image& image, Rgb colour, const Rect& area);

// Saves `image` as <test name>-<what>.ppm in the working directory, for a
// look at a failure, and returns the file name.
std::string save_for_inspection(const Image& image, const std::string& what);

}  // namespace e2e
