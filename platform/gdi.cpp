// GDI: system colours, solid brushes, device contexts and the painting calls
// (BeginPaint, FillRect, DrawTextA), drawn through the display.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/handles.h"
#include "platform/window.h"

namespace {

// Lives on the heap behind its handle: new_brush creates it and DeleteObject frees it.
struct Brush {
  COLORREF color;
  bool system;  // a system colour brush, never deleted
};

// Keeps the window's handle, not a pointer, so each drawing call looks the window up again and a
// context that outlives its window draws nothing.
struct DeviceContext {
  HWND window;
  Surface surface;
  COLORREF text_color;
};

DeviceContext* context_of(HDC dc) { return lookup<DeviceContext>(dc, ObjectKind::device_context); }

// A context without a window (the screen's) measures text but draws nothing.
HDC create_context(HWND handle, Surface surface) {
  // Null is accepted as the screen, but any other handle must name a live window.
  if (handle != nullptr && window_of(handle) == nullptr) return nullptr;
  auto* context = new DeviceContext{handle, surface, GetSysColor(COLOR_WINDOWTEXT)};
  return handle_cast<HDC>(allocate_handle(ObjectKind::device_context, context));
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
  // One brush per index, made on first use and shared by later callers. The system flag makes
  // DeleteObject refuse it, since otherwise this table would hand out a dead handle.
  static HBRUSH brushes[COLOR_3DDKSHADOW + 1] = {};
  if (index < 0 || index > COLOR_3DDKSHADOW) return nullptr;
  if (brushes[index] == nullptr) brushes[index] = new_brush(GetSysColor(index), true);
  return brushes[index];
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) { return new_brush(color, false); }

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* fields) {
  // Only solid brushes exist here, so hatched and patterned styles give null.
  if (fields == nullptr || fields->lbStyle != BS_SOLID) return nullptr;
  return CreateSolidBrush(fields->lbColor);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  Brush* brush = lookup<Brush>(object, ObjectKind::brush);
  if (brush == nullptr || brush->system) return FALSE;
  release_handle(object);
  delete brush;
  return TRUE;
}

HDC WINAPI GetDC(HWND handle) { return create_context(handle, Surface::client); }
HDC WINAPI GetWindowDC(HWND handle) { return create_context(handle, Surface::frame); }

// The window argument is ignored, as the context is found by its own handle. Each GetDC or
// GetWindowDC allocates a new context, so each needs its own release.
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
  // The flag is cleared before the message goes out, so a handler that calls BeginPaint again does
  // not send WM_NCPAINT a second time.
  if (std::exchange(window->frame_pending, false)) SendMessageA(handle, WM_NCPAINT, 1, 0);
  // The handler may have destroyed the window, so the old pointer can't be used without a new
  // lookup.
  if ((window = window_of(handle)) == nullptr) return nullptr;
  *paint = {};
  // Takes the pending area and leaves it empty, so anything invalidated from here on counts
  // towards the next paint.
  paint->rcPaint = std::exchange(window->update, RECT{});
  bool erase = std::exchange(window->erase_pending, false);
  paint->hdc = GetDC(handle);
  // WM_ERASEBKGND is sent only when an erase was pending. A handler that returns zero did not
  // erase, so fErase is then true and the caller must do it.
  paint->fErase = erase && !SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint) { return paint && ReleaseDC(handle, paint->hdc); }

int WINAPI FillRect(HDC dc, const RECT* area, HBRUSH brush_handle) {
  DeviceContext* context = context_of(dc);
  Brush* brush = lookup<Brush>(brush_handle, ObjectKind::brush);
  DisplayWindow* target = target_of(context);
  if (target == nullptr || brush == nullptr || area == nullptr) return 0;
  // An empty or inverted rectangle is a success with nothing to draw.
  if (area->left >= area->right || area->top >= area->bottom) return 1;
  // The mask keeps the three colour bytes and drops the high byte of the COLORREF.
  display()->fill_rect(target, context->surface, *area, brush->color & 0xFFFFFF);
  return 1;
}

int WINAPI FrameRect(HDC dc, const RECT* area, HBRUSH brush) {
  if (area == nullptr) return 0;
  // Right and bottom are exclusive, so each edge is one pixel thick inside the area: for
  // 10,10,50,30 the bottom edge covers row 29 and the right edge column 49.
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
  // Returns the previous colour so that the caller can restore it.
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
  // A negative length means the text ends at its terminating zero.
  if (length < 0) length = static_cast<int>(std::strlen(text));
  int line_height = backend->text_extent("", 0).cy;
  // A trailing newline opens one more, empty line: "a\n" counts as 2, and empty text as 1.
  int lines = static_cast<int>(std::count(text, text + length, '\n')) + 1;
  int widest = 0;
  int top = area->top;
  DisplayWindow* target = target_of(context);
  // Centring applies only to single-line text: a 16-pixel line in an area 40 high starts 12 below
  // its top.
  if ((format & DT_VCENTER) && (format & DT_SINGLELINE)) top += (area->bottom - area->top - line_height) / 2;
  // The test includes the end of the text so that a last empty line is visited too, matching the
  // count above. After the last line, end + 1 passes the end and stops the loop.
  for (const char* line = text; line <= text + length;) {
    const char* end = std::find(line, text + length, '\n');
    int line_length = static_cast<int>(end - line);
    int width = backend->text_extent(line, line_length).cx;
    widest = std::max(widest, width);
    // With left 10, right 110 and a width of 40, the line starts at 40. A line wider than the area
    // starts left of it.
    int left = (format & DT_CENTER) ? area->left + (area->right - area->left - width) / 2 : area->left;
    if (!(format & DT_CALCRECT) && target)
      backend->draw_text(target, context->surface, {left, top}, line, line_length, context->text_color);
    top += line_height;
    line = end + 1;
  }
  // Left and top stay as given, and the bottom is counted from area->top because top has moved
  // during the loop.
  if (format & DT_CALCRECT) {
    area->right = area->left + widest;
    area->bottom = area->top + lines * line_height;
  }
  return lines * line_height;
}
