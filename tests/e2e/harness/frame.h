// Where a top-level's frame parts lie, from its outer rectangle, so clicks hit
// their centres; the sizes are those that platform/nonclient.cpp lays out.
#pragma once

#include "harness/x_client.h"

namespace e2e::frame {

inline constexpr int kEdge = 3;      // the frame on each side
inline constexpr int kCaption = 19;  // the caption bar below the top edge
inline constexpr Point kClientOffset{kEdge, kEdge + kCaption};
// Where the programs put their main window's outer corner.
inline constexpr Point kMainWindowCorner{100, 200};

// The outer size of a captioned window with this client size.
inline constexpr int outer_width(int client_width) { return client_width + 2 * kEdge; }
inline constexpr int outer_height(int client_height) { return client_height + 2 * kEdge + kCaption; }

inline Rect caption(const Rect& outer) { return {outer.x + kEdge, outer.y + kEdge, outer.width - 2 * kEdge, kCaption}; }

// 16 x 14, two pixels in from the caption's right end and top.
inline Rect close_box(const Rect& outer) {
  Rect bar = caption(outer);
  return {bar.x + bar.width - 2 - 16, bar.y + 2, 16, 14};
}

// 16 x 16, two pixels in from the caption's left end, centred vertically.
inline Rect icon(const Rect& outer) {
  Rect bar = caption(outer);
  return {bar.x + 2, bar.y + (kCaption - 16) / 2, 16, 16};
}

// A point on the caption clear of the icon and the close box.
inline Point caption_grip(const Rect& outer) {
  Rect bar = caption(outer);
  return {bar.x + bar.width / 2, bar.y + kCaption / 2};
}

inline Rect client(const Rect& outer) {
  return {outer.x + kClientOffset.x, outer.y + kClientOffset.y, outer.width - 2 * kEdge,
          outer.height - 2 * kEdge - kCaption};
}

}  // namespace e2e::frame
