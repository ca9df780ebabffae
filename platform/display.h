// The display behind the stand-in: one small table of functions that the X11
// backend and the in-memory backend each fill, and the input entry points
// through which a backend hands what the user did to the core.
#pragma once

#include <windows.h>

#include <vector>

// A backend's record of one Win32 window: an opaque handle that each backend
// casts to a record type of its own, so no two backends define it.
struct DisplayWindow;

// Where a drawing call lands: the whole outer rectangle (frame and caption)
// or the client area alone. Coordinates are relative to that surface.
enum class Surface { frame, client };

struct DisplayWindowShape {
  HWND window;
  DisplayWindow* parent;  // null for a top-level window
  RECT outer;             // screen coordinates, or the parent's client coordinates for a child
  RECT client;            // the client area, relative to the outer top-left corner
  const char* text;       // the window text, the title of a top-level
  const char* class_name;
  bool popup;  // a captionless top-level (a menu): no window manager involvement
};

// The part of a surface that a drawing call may touch: `count` rectangles in
// the surface's coordinates, or the whole surface when `rects` is null. The
// core never hands over an empty clip: it skips the drawing then.
struct DisplayClip {
  const RECT* rects;
  int count;
};

struct Display {
  // Returns null when the window cannot be made.
  DisplayWindow* (*create_window)(const DisplayWindowShape& shape);
  void (*destroy_window)(DisplayWindow* window);
  void (*show_window)(DisplayWindow* window, bool shown);
  // New outer and client rectangles, in the terms of DisplayWindowShape.
  void (*place_window)(DisplayWindow* window, RECT outer, RECT client);
  void (*set_window_text)(DisplayWindow* window, const char* text);
  // Sends all pointer input to `window` (null ends it), as the capture does.
  void (*capture_pointer)(DisplayWindow* window);
  void (*fill_rect)(DisplayWindow* window, Surface surface, RECT area, COLORREF color, DisplayClip clip);
  void (*draw_text)(DisplayWindow* window, Surface surface, POINT top_left, const char* text, int length,
                    COLORREF color, DisplayClip clip);
  SIZE (*text_extent)(const char* text, int length);
  SIZE (*screen_size)();
  // Blocks until the display had something to say and hands it to the core
  // through the entry points below.
  void (*wait_events)();
};

// The display in use: the X server named by DISPLAY, opened on first use,
// or null when there is none.
const Display* display();
// Puts `backend` in place of the X server from now on (the tests' seam).
void use_display(const Display* backend);

const Display* open_x11_display();
const Display* null_display();

// Input from the backends. `window` is the window the backend saw it in;
// positions are screen coordinates; `time` is the backend's millisecond clock.
enum class PointerEvent { move, left_down, left_up, right_down, right_up };
void queue_pointer_input(HWND window, PointerEvent event, POINT screen, DWORD time);
struct KeyModifiers {
  bool alt;
  bool shift;
};
void queue_key_input(HWND window, UINT virtual_key, bool down, KeyModifiers modifiers, DWORD time);
// The window manager's close request.
void close_requested(HWND window);
// Parts of a surface must be drawn again: all the rectangles of one expose,
// handed over at once so that they are painted together.
void surface_exposed(HWND window, Surface surface, const std::vector<RECT>& areas);
// Someone else (a window manager) put a top-level's outer corner here.
void window_moved(HWND window, POINT outer_corner);
