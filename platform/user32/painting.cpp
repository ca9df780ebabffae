// Window DCs: GetDC, GetDCEx and BeginPaint hand each DC the surface it draws
// on, as Win32's window DCs are made; BeginPaint has the frame drawn first.
#include <optional>
#include <utility>

#include "device_context.h"
#include "display_backend.h"
#include "region.h"
#include "window.h"

namespace {

// The surface's top-left corner on the screen.
POINT surface_origin(HWND handle, Surface surface) {
  POINT origin{0, 0};
  if (surface == Surface::client) {
    ClientToScreen(handle, &origin);
    return origin;
  }
  RECT outer{};
  GetWindowRect(handle, &outer);
  return {outer.left, outer.top};
}

// A DC without a window (the screen's) measures text but draws nothing.
// `clip` is in screen coordinates.
HDC create_context(HWND handle, Surface surface, std::optional<Region> clip = std::nullopt) {
  if (handle == nullptr) return create_dc({nullptr, surface, {0, 0}}, std::nullopt);
  Window* window = window_of(handle);
  if (window == nullptr) return nullptr;
  return create_dc({window->shown_as, surface, surface_origin(handle, surface)}, std::move(clip));
}

// WM_NCPAINT carries the area of the frame to draw, in screen coordinates.
void paint_frame(HWND handle, Window& window) {
  Region frame = std::exchange(window.frame_update, Region{});
  POINT origin = surface_origin(handle, Surface::frame);
  frame.offset(origin.x, origin.y);
  HRGN region = new_region(std::move(frame));
  SendMessageA(handle, WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
  DeleteObject(region);  // unless GetDCEx took it over already
}

// A DC on the client area clipped to `area` of it (client coordinates).
HDC client_dc_within(HWND handle, Region area) {
  POINT origin = surface_origin(handle, Surface::client);
  area.offset(origin.x, origin.y);
  return create_context(handle, Surface::client, std::move(area));
}

}  // namespace

HDC WINAPI GetDC(HWND handle) { return create_context(handle, Surface::client); }
// DCX_INTERSECTRGN clips to a region in screen coordinates, which the call
// takes over and deletes; a handle that is no region, such as WM_NCPAINT's 1
// for the whole window, clips nothing.
HDC WINAPI GetDCEx(HWND handle, HRGN region_handle, DWORD flags) {
  if (window_of(handle) == nullptr) return nullptr;
  Surface surface = (flags & DCX_WINDOW) ? Surface::frame : Surface::client;
  if (!(flags & DCX_INTERSECTRGN)) return create_context(handle, surface);
  return create_context(handle, surface, take_region(region_handle));
}

int WINAPI ReleaseDC(HWND, HDC dc) { return delete_dc(dc) ? 1 : 0; }

HDC WINAPI BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  Window* window = window_of(handle);
  if (window == nullptr || paint == nullptr) return nullptr;
  if (!window->frame_update.empty()) paint_frame(handle, *window);
  if ((window = window_of(handle)) == nullptr) return nullptr;
  *paint = {};
  Region update = std::exchange(window->update, Region{});
  paint->rcPaint = update.bounds();
  bool erase = std::exchange(window->erase_pending, false);
  paint->hdc = client_dc_within(handle, std::move(update));
  paint->fErase = erase && !SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint) { return paint && ReleaseDC(handle, paint->hdc); }

void paint_frame_and_erase(HWND handle) {
  Window* window = window_of(handle);
  if (window && !window->frame_update.empty()) paint_frame(handle, *window);
  if ((window = window_of(handle)) == nullptr || !std::exchange(window->erase_pending, false)) return;
  HDC dc = client_dc_within(handle, window->update);
  SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(handle, dc);
}
