// plenion's window background: a solid brush of the configured colour takes
// the place of the class brush while the window is open.
#include "app/background.h"

namespace {

HBRUSH background_brush = nullptr;

}  // namespace

// Components are not clamped: one outside 0..255 carries into, or borrows
// from, its neighbour, with 32-bit wrap-around.
COLORREF pack_rgb(int32_t red, int32_t green, int32_t blue) {
  return static_cast<uint32_t>(red) + static_cast<uint32_t>(green) * 256u + static_cast<uint32_t>(blue) * 65536u;
}

// A brush that cannot be made leaves the default background in place.
void apply_window_background(HWND window, const WindowSettings& settings) {
  background_brush = CreateSolidBrush(pack_rgb(settings.red, settings.green, settings.blue));
  if (background_brush == nullptr) return;
  SetClassLongPtrA(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(background_brush));
  InvalidateRect(window, nullptr, TRUE);
}

void release_window_background() {
  if (background_brush != nullptr) DeleteObject(background_brush);
  background_brush = nullptr;
}
