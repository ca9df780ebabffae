// Drawing: rectangles and text as core X requests on the one GC, under the
// core's clip, and the font's measure of text; a new GC for one that another
// client freed.
#include <xcb/xcb.h>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "internal.h"

namespace x11 {

namespace {

void set_foreground(COLORREF color) {
  uint32_t pixel = pixel_of(color);
  xcb_change_gc(connection.x, connection.gc, XCB_GC_FOREGROUND, &pixel);
}

bool same_rectangles(const std::vector<xcb_rectangle_t>& a, const std::vector<xcb_rectangle_t>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const xcb_rectangle_t& p, const xcb_rectangle_t& q) {
    return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
  });
}

// A run of drawing calls under one clip, as in one paint, sets it on the GC once.
void clip_gc(DisplayClip clip) {
  std::optional<std::vector<xcb_rectangle_t>> wanted;
  if (clip.rects != nullptr) {
    wanted.emplace();
    for (const RECT& r : std::span(clip.rects, clip.count)) {
      int left = x_position(r.left), top = x_position(r.top);
      wanted->push_back({static_cast<int16_t>(left), static_cast<int16_t>(top),
                         static_cast<uint16_t>(std::max(0, x_position(r.right) - left)),
                         static_cast<uint16_t>(std::max(0, x_position(r.bottom) - top))});
    }
  }
  const auto& current = connection.gc_clip;
  if (current.has_value() == wanted.has_value() && (!wanted || same_rectangles(*current, *wanted))) return;
  if (wanted) {
    xcb_set_clip_rectangles(connection.x, XCB_CLIP_ORDERING_UNSORTED, connection.gc, 0, 0,
                            static_cast<uint32_t>(wanted->size()), wanted->data());
  } else {
    uint32_t no_mask = XCB_NONE;
    xcb_change_gc(connection.x, connection.gc, XCB_GC_CLIP_MASK, &no_mask);
  }
  connection.gc_clip = std::move(wanted);
}

// PolyText8 items: a length of at most 254, a zero advance, the characters.
std::vector<uint8_t> text_items(const char* text, int length) {
  constexpr int kLongestItem = 254;
  std::vector<uint8_t> items;
  for (int at = 0; at < length; at += kLongestItem) {
    int chunk = std::min(kLongestItem, length - at);
    items.push_back(static_cast<uint8_t>(chunk));
    items.push_back(0);
    items.insert(items.end(), text + at, text + at + chunk);
  }
  return items;
}

// The whole of each surface, for a repaint.
RECT whole(const Target& target) {
  const RECT& area = target.surface == Surface::frame ? target.record->outer_area : target.record->client_area;
  return {0, 0, extent(area.left, area.right), extent(area.top, area.bottom)};
}

}  // namespace

void create_gc(xcb_font_t font) {
  connection.gc = xcb_generate_id(connection.x);
  if (connection.gc == kNoId) {
    connection.gc = XCB_NONE;
    return;
  }
  uint32_t values[2];
  uint32_t* value = values;  // in the order of the mask's bits
  if (font != XCB_NONE) *value++ = font;
  *value = 0;  // no GraphicsExpose events
  uint32_t mask = (font != XCB_NONE ? XCB_GC_FONT : 0) | XCB_GC_GRAPHICS_EXPOSURES;
  xcb_create_gc(connection.x, connection.gc, connection.screen->root, mask, values);
}

// The lost GC is freed too, in case the error was made up; a new one starts
// unclipped, and what was drawn with the lost one never showed.
void replace_lost_gc() {
  drop_error_of(xcb_free_gc_checked(connection.x, connection.gc));
  create_gc(connection.font);
  connection.gc_clip.reset();
  for (const auto& [id, target] : connection.targets)
    surface_exposed(target.record->hwnd, target.surface, {whole(target)});
}

void fill_rect(DisplayWindow* window, Surface surface, RECT area, COLORREF color, DisplayClip clip) {
  int left = x_position(area.left), top = x_position(area.top);
  int right = x_position(area.right), bottom = x_position(area.bottom);
  if (right <= left || bottom <= top || connection.gc == XCB_NONE || gone(record_of(window))) return;
  clip_gc(clip);
  set_foreground(color);
  xcb_rectangle_t rectangle{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<uint16_t>(right - left),
                            static_cast<uint16_t>(bottom - top)};
  xcb_poly_fill_rectangle(connection.x, surface_window(window, surface), connection.gc, 1, &rectangle);
}

void draw_text(DisplayWindow* window, Surface surface, POINT top_left, const char* text, int length, COLORREF color,
               DisplayClip clip) {
  if (length <= 0 || !connection.has_text || connection.gc == XCB_NONE || gone(record_of(window))) return;
  clip_gc(clip);
  set_foreground(color);
  std::vector<uint8_t> items = text_items(text, length);
  xcb_poly_text_8(connection.x, surface_window(window, surface), connection.gc, x_position(top_left.x),
                  x_position(static_cast<long long>(top_left.y) + connection.metrics.ascent),
                  static_cast<uint32_t>(items.size()), items.data());
}

SIZE text_extent(const char* text, int length) {
  finish_start_up();
  const FontMetrics& metrics = connection.metrics;
  LONG width = 0;
  for (int i = 0; i < length; ++i) width += metrics.widths[static_cast<unsigned char>(text[i])];
  return {width, metrics.ascent + metrics.descent};
}

}  // namespace x11
