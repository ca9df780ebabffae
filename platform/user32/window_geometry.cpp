// A window's rectangles: its outer and client areas, coordinates between
// them and the screen, moves, and the areas that wait to be painted.
#include <algorithm>

#include "display.h"
#include "display_backend.h"
#include "nonclient.h"
#include "region.h"
#include "window.h"

namespace {

// Plain subtraction is enough, because client_rect_in_window never returns an inverted rectangle.
RECT whole_client(const Window& window) {
  RECT client = client_rect_in_window(window);
  return {0, 0, client.right - client.left, client.bottom - client.top};
}

}  // namespace

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  *rect = offset_rect(*rect, dx, dy);
  return TRUE;
}

// The right and bottom edges are outside: a rectangle from 0 to 10 holds 9 but not 10.
// Neighbouring rectangles therefore never both claim a point, and an empty one holds none.
bool point_in_rect(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// With insets of 4, 23, 4 and 4, a 200 by 100 window has the client area {4, 23, 196, 96}. At a
// width of 6 the right edge would fall at 2, so it is held at 4 and the area is empty.
RECT client_rect_in_window(const Window& window) {
  RECT insets = nonclient_insets(window.style, window.ex_style);
  LONG width = wrapping_sub(window.rect.right, window.rect.left);
  LONG height = wrapping_sub(window.rect.bottom, window.rect.top);
  return {insets.left, insets.top, std::max(insets.left, wrapping_sub(width, insets.right)),
          std::max(insets.top, wrapping_sub(height, insets.bottom))};
}

// A child's rectangle is relative to its parent's client area. ClientToScreen calls back here for
// the parent, so the two climb together until a top-level window ends the recursion.
RECT screen_rect_of(const Window& window) {
  if (is_top_level(window)) return window.rect;
  POINT origin{0, 0};
  ClientToScreen(window.parent, &origin);
  return {wrapping_add(window.rect.left, origin.x), wrapping_add(window.rect.top, origin.y),
          wrapping_add(window.rect.right, origin.x), wrapping_add(window.rect.bottom, origin.y)};
}

bool needs_paint(const Window& window) { return !window.update.empty() || !window.frame_update.empty(); }

void invalidate(Window& window, const RECT* area, bool erase, bool frame) {
  RECT whole = whole_client(window);
  // Cut to the client area, so a caller may pass a rectangle that reaches beyond it.
  RECT piece = area ? intersection(*area, whole) : whole;
  if (!rect_is_empty(piece)) {
    window.update.add(piece);
    window.update.merge_beyond(kMaxUpdatePieces);
    // Requests add up: a later call without `erase` doesn't cancel an earlier one, and the flag
    // stays until painting takes it.
    window.erase_pending |= erase;
  }
  if (frame) invalidate_frame(window, nullptr);
}

// The frame is the outer rectangle less the client area.
void invalidate_frame(Window& window, const RECT* area) {
  // An inverted window counts as having no size, which leaves no frame to mark.
  LONG width = std::max<LONG>(0, wrapping_sub(window.rect.right, window.rect.left));
  LONG height = std::max<LONG>(0, wrapping_sub(window.rect.bottom, window.rect.top));
  RECT outer{0, 0, width, height};
  Region frame(area ? intersection(*area, outer) : outer);
  // What remains is the strips around the client area, so frame and client updates don't overlap.
  frame.subtract(client_rect_in_window(window));
  for (const RECT& piece : frame.rects()) window.frame_update.add(piece);
  // Merged, it is cut to the frame again: at most four pieces.
  if (window.frame_update.merge_beyond(kMaxUpdatePieces)) window.frame_update.subtract(client_rect_in_window(window));
}

// Only the client's update shrinks; the frame's update and the pending erase stay as they were.
void validate(Window& window, const RECT* area) {
  if (area == nullptr)
    window.update = Region{};
  else
    window.update.subtract(*area);
}

// The insert-after window is ignored, so the stacking order doesn't change here. For a child, x
// and y are in the parent's client coordinates, as in the record.
BOOL WINAPI SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
  Window* window = window_of(handle);
  if (window == nullptr) return FALSE;
  RECT& rect = window->rect;
  if (flags & SWP_NOSIZE) {
    width = wrapping_sub(rect.right, rect.left);
    height = wrapping_sub(rect.bottom, rect.top);
  }
  if (flags & SWP_NOMOVE) {
    x = rect.left;
    y = rect.top;
  }
  // Must be worked out before `rect` is overwritten. A pure move marks nothing for painting, while
  // a new size marks the whole client area and frame.
  bool resized = width != wrapping_sub(rect.right, rect.left) || height != wrapping_sub(rect.bottom, rect.top);
  rect = {x, y, wrapping_add(x, width), wrapping_add(y, height)};
  display()->place_window(window->shown_as, rect, client_rect_in_window(*window));
  if (resized) invalidate(*window, nullptr, true, true);
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect) {
  Window* window = window_of(handle);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = screen_rect_of(*window);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
  Window* window = window_of(handle);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = whole_client(*window);
  return TRUE;
}

// For a child at {10, 20} without a frame, in a parent at {100, 100} with insets of 4 and 23, the
// point {0, 0} becomes {114, 143}. On failure the point is left alone.
BOOL WINAPI ClientToScreen(HWND handle, POINT* point) {
  Window* window = window_of(handle);
  if (window == nullptr || point == nullptr) return FALSE;
  RECT outer = screen_rect_of(*window);
  RECT client = client_rect_in_window(*window);
  point->x = wrapping_add(point->x, wrapping_add(outer.left, client.left));
  point->y = wrapping_add(point->y, wrapping_add(outer.top, client.top));
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND handle, POINT* point) {
  // The client origin's screen position is found by the forward conversion, so the two functions
  // stay exact inverses.
  POINT origin{0, 0};
  if (point == nullptr || !ClientToScreen(handle, &origin)) return FALSE;
  point->x = wrapping_sub(point->x, origin.x);
  point->y = wrapping_sub(point->y, origin.y);
  return TRUE;
}
