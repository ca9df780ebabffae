// A second client of an 8-bit PseudoColor server that takes every free cell
// of the default colormap and stores colours of its own there, so that no
// other client can allocate one; it reads the screen back through the map.
#pragma once

#include <string>
#include <vector>

#include "harness/x_client.h"

namespace e2e {

class FullColormap {
 public:
  // Connects to `display_name`, whose screen must be 8-bit PseudoColor, and
  // fills the colormap; throws std::runtime_error otherwise.
  explicit FullColormap(const std::string& display_name);
  ~FullColormap();
  FullColormap(const FullColormap&) = delete;
  FullColormap& operator=(const FullColormap&) = delete;

  // The colour the colormap holds nearest to `wanted`, by the least squared distance.
  Rgb nearest(Rgb wanted) const;
  // The screen's colours over `area`.
  Image capture(Rect area) const;

 private:
  _XDisplay* display_ = nullptr;
  std::vector<Rgb> colours_;  // by pixel
};

}  // namespace e2e
