// Fills an 8-bit colormap with a colour cube and greys through Xlib, and reads
// the map back once so that pixels can be told as colours.
#include "harness/full_colormap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace e2e {
namespace {

// The free cells' colours: a 6 x 6 x 6 cube, then greys; none of the
// programs' own colours is among them.
XColor palette_entry(unsigned long pixel, size_t index) {
  constexpr unsigned short kLevels[] = {0, 51, 102, 153, 204, 255};
  XColor colour{};
  colour.pixel = pixel;
  colour.flags = DoRed | DoGreen | DoBlue;
  if (index < 216) {
    colour.red = kLevels[index / 36] * 257;
    colour.green = kLevels[index / 6 % 6] * 257;
    colour.blue = kLevels[index % 6] * 257;
  } else {
    colour.red = colour.green = colour.blue = static_cast<unsigned short>((index - 216) * 6 * 257);
  }
  return colour;
}

}  // namespace

FullColormap::FullColormap(const std::string& display_name) {
  display_ = XOpenDisplay(display_name.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open " + display_name);
  int screen = DefaultScreen(display_);
  Visual* visual = DefaultVisual(display_, screen);
  if (DefaultDepth(display_, screen) != 8 || visual->c_class != PseudoColor)
    throw std::runtime_error("the server's screen is not 8-bit PseudoColor");
  Colormap colormap = DefaultColormap(display_, screen);
  // Every cell that is free, one at a time until none is left.
  std::vector<XColor> taken;
  unsigned long pixel;
  while (XAllocColorCells(display_, colormap, False, nullptr, 0, &pixel, 1))
    taken.push_back(palette_entry(pixel, taken.size()));
  if (taken.empty()) throw std::runtime_error("the colormap had no free cell");
  XStoreColors(display_, colormap, taken.data(), static_cast<int>(taken.size()));

  std::vector<XColor> all(static_cast<size_t>(visual->map_entries));
  for (size_t cell = 0; cell < all.size(); ++cell) all[cell].pixel = cell;
  XQueryColors(display_, colormap, all.data(), static_cast<int>(all.size()));
  for (const XColor& colour : all)
    colours_.push_back({static_cast<uint8_t>(colour.red >> 8), static_cast<uint8_t>(colour.green >> 8),
                        static_cast<uint8_t>(colour.blue >> 8)});
}

FullColormap::~FullColormap() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

Rgb FullColormap::nearest(Rgb wanted) const {
  Rgb best{};
  long least = -1;
  for (const Rgb& colour : colours_) {
    long dr = colour.r - wanted.r, dg = colour.g - wanted.g, db = colour.b - wanted.b;
    long distance = dr * dr + dg * dg + db * db;
    if (least < 0 || distance < least) {
      least = distance;
      best = colour;
    }
  }
  return best;
}

Image FullColormap::capture(Rect area) const {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, unsigned(area.width),
                            unsigned(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("XGetImage failed");
  Image result(area.width, area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) result.set(x, y, colours_.at(XGetPixel(image, x, y)));
  XDestroyImage(image);
  return result;
}

}  // namespace e2e
