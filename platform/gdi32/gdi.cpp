// GDI: system colours, solid brushes, regions, device contexts and the
// painting calls (BeginPaint, FillRect, DrawTextA), drawn through the display.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "display.h"
#include "display_backend.h"
#include "handles.h"
#include "region.h"
#include "window.h"

namespace {

struct Brush {
  COLORREF color;
  bool system;  // a system colour brush, never deleted
};

struct DeviceContext {
  HWND window;
  Surface surface;
  COLORREF text_color;
  std::optional<Region> clip;  // in the surface's coordinates; none: the whole surface
};

DeviceContext* context_of(HDC dc) { return lookup<DeviceContext>(dc, ObjectKind::device_context); }

// A context without a window (the screen's) measures text but draws nothing.
HDC create_context(HWND handle, Surface surface, std::optional<Region> clip = std::nullopt) {
  if (handle != nullptr && window_of(handle) == nullptr) return nullptr;
  auto* context = new DeviceContext{handle, surface, GetSysColor(COLOR_WINDOWTEXT), std::move(clip)};
  return handle_cast<HDC>(allocate_handle(ObjectKind::device_context, context));
}

// Whether drawing `area` can change anything the context's clip lets through.
bool reaches(const DeviceContext& context, const RECT& area) {
  return !rect_is_empty(area) && (!context.clip || context.clip->overlaps(area));
}

DisplayClip display_clip_of(const DeviceContext& context) {
  if (!context.clip) return {nullptr, 0};
  const std::vector<RECT>& rects = context.clip->rects();
  return {rects.data(), static_cast<int>(rects.size())};
}

HRGN new_region(Region region) {
  return handle_cast<HRGN>(allocate_handle(ObjectKind::region, new Region(std::move(region))));
}

// The surface's top-left corner on the screen.
POINT surface_origin(HWND handle, Surface surface) {
  POINT origin{0, 0};
  if (surface == Surface::client) {
    ClientToScreen(handle, &origin);
    return origin;
  }
  RECT outer = screen_rect_of(*window_of(handle));
  return {outer.left, outer.top};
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

// Where a context draws, or null when its window is gone.
DisplayWindow* target_of(const DeviceContext* context) {
  Window* window = context ? window_of(context->window) : nullptr;
  return window ? window->shown_as : nullptr;
}

HBRUSH new_brush(COLORREF color, bool system) {
  return handle_cast<HBRUSH>(allocate_handle(ObjectKind::brush, new Brush{color, system}));
}

}  // namespace

DWORD WINAPI GetSysColor(int index) {
  switch (index) {
    case COLOR_ACTIVECAPTION: return RGB(0, 84, 153);
    case COLOR_CAPTIONTEXT:
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(180, 180, 180);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_BTNFACE:
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    default: return RGB(0, 0, 0);  // the text colours
  }
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  static HBRUSH brushes[COLOR_3DDKSHADOW + 1] = {};
  if (index < 0 || index > COLOR_3DDKSHADOW) return nullptr;
  if (brushes[index] == nullptr) brushes[index] = new_brush(GetSysColor(index), true);
  return brushes[index];
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) { return new_brush(color, false); }

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* fields) {
  if (fields == nullptr || fields->lbStyle != BS_SOLID) return nullptr;
  return CreateSolidBrush(fields->lbColor);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  if (Region* region = lookup<Region>(object, ObjectKind::region)) {
    release_handle(object);
    delete region;
    return TRUE;
  }
  Brush* brush = lookup<Brush>(object, ObjectKind::brush);
  if (brush == nullptr || brush->system) return FALSE;
  release_handle(object);
  delete brush;
  return TRUE;
}

HDC WINAPI GetDC(HWND handle) { return create_context(handle, Surface::client); }
// DCX_INTERSECTRGN clips to a region in screen coordinates, which the call
// takes over and deletes; a handle that is no region, such as WM_NCPAINT's 1
// for the whole window, clips nothing.
HDC WINAPI GetDCEx(HWND handle, HRGN region_handle, DWORD flags) {
  if (window_of(handle) == nullptr) return nullptr;
  Surface surface = (flags & DCX_WINDOW) ? Surface::frame : Surface::client;
  Region* region = lookup<Region>(region_handle, ObjectKind::region);
  if (!(flags & DCX_INTERSECTRGN) || region == nullptr) return create_context(handle, surface);
  Region clip = std::move(*region);
  DeleteObject(region_handle);
  POINT origin = surface_origin(handle, surface);
  clip.offset(wrapping_sub(0, origin.x), wrapping_sub(0, origin.y));
  return create_context(handle, surface, std::move(clip));
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  DeviceContext* context = context_of(dc);
  if (context == nullptr) return 0;
  release_handle(dc);
  delete context;
  return 1;
}

HDC WINAPI BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  Window* window = window_of(handle);
  if (window == nullptr || paint == nullptr) return nullptr;
  if (!window->frame_update.empty()) paint_frame(handle, *window);
  if ((window = window_of(handle)) == nullptr) return nullptr;
  *paint = {};
  Region update = std::exchange(window->update, Region{});
  paint->rcPaint = update.bounds();
  bool erase = std::exchange(window->erase_pending, false);
  paint->hdc = create_context(handle, Surface::client, std::move(update));
  paint->fErase = erase && !SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint) { return paint && ReleaseDC(handle, paint->hdc); }

int WINAPI FillRect(HDC dc, const RECT* area, HBRUSH brush_handle) {
  DeviceContext* context = context_of(dc);
  Brush* brush = lookup<Brush>(brush_handle, ObjectKind::brush);
  DisplayWindow* target = target_of(context);
  if (target == nullptr || brush == nullptr || area == nullptr) return 0;
  if (!reaches(*context, *area)) return 1;
  display()->fill_rect(target, context->surface, *area, brush->color & 0xFFFFFF, display_clip_of(*context));
  return 1;
}

int WINAPI FrameRect(HDC dc, const RECT* area, HBRUSH brush) {
  if (area == nullptr) return 0;
  RECT edges[] = {{area->left, area->top, area->right, area->top + 1},
                  {area->left, area->bottom - 1, area->right, area->bottom},
                  {area->left, area->top, area->left + 1, area->bottom},
                  {area->right - 1, area->top, area->right, area->bottom}};
  for (const RECT& edge : edges)
    if (!FillRect(dc, &edge, brush)) return 0;
  return 1;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* context = context_of(dc);
  return context ? std::exchange(context->text_color, color) : 0;
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  if (context_of(dc) == nullptr || display() == nullptr || text == nullptr || length < 0 || size == nullptr)
    return FALSE;
  *size = display()->text_extent(text, length);
  return TRUE;
}

// Lines break at '\n' only; DT_CALCRECT measures instead of drawing.
int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT area, UINT format) {
  DeviceContext* context = context_of(dc);
  const Display* backend = display();
  if (context == nullptr || backend == nullptr || text == nullptr || area == nullptr) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  int line_height = backend->text_extent("", 0).cy;
  int lines = static_cast<int>(std::count(text, text + length, '\n')) + 1;
  int widest = 0;
  int top = area->top;
  DisplayWindow* target = target_of(context);
  if ((format & DT_VCENTER) && (format & DT_SINGLELINE)) top += (area->bottom - area->top - line_height) / 2;
  for (const char* line = text; line <= text + length;) {
    const char* end = std::find(line, text + length, '\n');
    int line_length = static_cast<int>(end - line);
    int width = backend->text_extent(line, line_length).cx;
    widest = std::max(widest, width);
    int left = (format & DT_CENTER) ? area->left + (area->right - area->left - width) / 2 : area->left;
    if (!(format & DT_CALCRECT) && target && reaches(*context, {left, top, left + width, top + line_height}))
      backend->draw_text(target, context->surface, {left, top}, line, line_length, context->text_color,
                         display_clip_of(*context));
    top += line_height;
    line = end + 1;
  }
  if (format & DT_CALCRECT) {
    area->right = area->left + widest;
    area->bottom = area->top + lines * line_height;
  }
  return lines * line_height;
}
