// Colours: a COLORREF as a pixel of the screen's visual, allocated in the
// default colormap where the visual is not TrueColor, and pixels read back.
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "internal.h"

namespace x11 {

namespace {

// The largest value a TrueColor mask's channel holds.
uint32_t channel_top(uint32_t mask) { return mask >> std::countr_zero(mask); }

// A channel of 0..255 scaled into the bits of a TrueColor mask.
uint32_t channel(unsigned value, uint32_t mask) {
  return (value * channel_top(mask) + 127) / 255 << std::countr_zero(mask);
}

// What the default colormap holds, cell by cell.
const std::vector<xcb_rgb_t>& colormap_colors() {
  if (connection.colormap.empty()) {
    std::vector<uint32_t> pixels(connection.visual->colormap_entries);
    for (uint32_t pixel = 0; pixel < pixels.size(); ++pixel) pixels[pixel] = pixel;
    auto reply = collected(xcb_query_colors_reply(connection.x,
                                                  xcb_query_colors(connection.x, connection.screen->default_colormap,
                                                                   static_cast<uint32_t>(pixels.size()), pixels.data()),
                                                  nullptr));
    if (reply) {
      check_list(reinterpret_cast<const xcb_generic_reply_t&>(*reply), size_t{reply->colors_len} * sizeof(xcb_rgb_t));
      const xcb_rgb_t* colors = xcb_query_colors_colors(reply.get());
      connection.colormap.assign(colors, colors + xcb_query_colors_colors_length(reply.get()));
    }
  }
  return connection.colormap;
}

// The cell whose colour lies nearest, by the least squared distance.
uint32_t nearest_pixel(COLORREF color) {
  const std::vector<xcb_rgb_t>& colors = colormap_colors();
  uint32_t nearest = connection.screen->black_pixel;
  long long least = -1;
  for (uint32_t pixel = 0; pixel < colors.size(); ++pixel) {
    long long dr = colors[pixel].red / 257 - GetRValue(color), dg = colors[pixel].green / 257 - GetGValue(color),
              db = colors[pixel].blue / 257 - GetBValue(color);
    long long distance = dr * dr + dg * dg + db * db;
    if (least < 0 || distance < least) {
      least = distance;
      nearest = pixel;
    }
  }
  return nearest;
}

// A colormap that another client has filled has no cell left: then the nearest colour it holds.
uint32_t allocated_pixel(COLORREF color) {
  xcb_colormap_t colormap = connection.screen->default_colormap;
  auto reply = collected(xcb_alloc_color_reply(
      connection.x,
      xcb_alloc_color(connection.x, colormap, static_cast<uint16_t>(GetRValue(color) * 257),
                      static_cast<uint16_t>(GetGValue(color) * 257), static_cast<uint16_t>(GetBValue(color) * 257)),
      nullptr));
  return reply ? reply->pixel : nearest_pixel(color);
}

// One channel of a TrueColor pixel as 0..255.
unsigned channel_value(uint32_t pixel, uint32_t mask) {
  return ((pixel & mask) >> std::countr_zero(mask)) * 255 / channel_top(mask);
}

COLORREF color_of_pixel(uint32_t pixel) {
  const xcb_visualtype_t& visual = *connection.visual;
  if (visual._class == XCB_VISUAL_CLASS_TRUE_COLOR)
    return RGB(channel_value(pixel, visual.red_mask), channel_value(pixel, visual.green_mask),
               channel_value(pixel, visual.blue_mask));
  const std::vector<xcb_rgb_t>& colors = colormap_colors();
  if (pixel >= colors.size()) return CLR_INVALID;
  return RGB(colors[pixel].red / 257, colors[pixel].green / 257, colors[pixel].blue / 257);
}

}  // namespace

uint32_t pixel_of(COLORREF color) {
  color &= 0xFFFFFF;
  const xcb_visualtype_t& visual = *connection.visual;
  if (visual._class == XCB_VISUAL_CLASS_TRUE_COLOR)
    return channel(GetRValue(color), visual.red_mask) | channel(GetGValue(color), visual.green_mask) |
           channel(GetBValue(color), visual.blue_mask);
  auto known = connection.allocated_colors.find(color);
  if (known != connection.allocated_colors.end()) return known->second;
  return connection.allocated_colors[color] = allocated_pixel(color);
}

// What the server shows at a point of the surface; none where the window is not viewable.
COLORREF read_pixel(DisplayWindow* window, Surface surface, POINT at) {
  send_pending_fills();
  auto image = collected(
      xcb_get_image_reply(connection.x,
                          xcb_get_image(connection.x, XCB_IMAGE_FORMAT_Z_PIXMAP, surface_window(window, surface),
                                        x_position(at.x), x_position(at.y), 1, 1, ~0u),
                          nullptr));
  if (!image) return CLR_INVALID;
  const uint8_t* data = xcb_get_image_data(image.get());
  int length = std::min(xcb_get_image_data_length(image.get()), 4);
  bool lsb_first = xcb_get_setup(connection.x)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  uint32_t pixel = 0;
  for (int i = 0; i < length; ++i) pixel = lsb_first ? pixel | uint32_t{data[i]} << (8 * i) : pixel << 8 | data[i];
  if (image->depth < 32) pixel &= (1u << image->depth) - 1;
  return color_of_pixel(pixel);
}

}  // namespace x11
