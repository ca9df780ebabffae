// The display on a real X server through Xlib: each Win32 window becomes X
// windows, drawing becomes core X requests, and X events become core input.
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/display.h"

// Xlib names its connection "Display", as the core names its backend table.
#define Display XDisplay
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#undef Display

namespace {

// The X side of one Win32 window. A child's frame and client are one X window.
struct WindowRecord {
  HWND hwnd;
  Window frame;   // the outer rectangle
  Window client;  // the client area
  bool top_level;
  bool popup;
  bool shown = false;
  RECT outer_area{};            // as the core last placed it
  RECT client_area{};           // relative to the outer corner
  Window x_parent = None;       // the frame's parent: the root, or a window manager's frame
  unsigned long placed_at = 0;  // the serial of our latest move of the frame
  // The rectangles of an expose burst whose last one has not come yet.
  std::vector<RECT> frame_burst{}, client_burst{};
};

// The core holds a record as an opaque DisplayWindow pointer, and these two casts are the way in
// and out. create_window allocates the record and destroy_window deletes it.
WindowRecord& record_of(DisplayWindow* window) { return *reinterpret_cast<WindowRecord*>(window); }
DisplayWindow* handle_of(WindowRecord* record) { return reinterpret_cast<DisplayWindow*>(record); }

// What an X window id stands for when an event names it. The record is not owned, so its entries
// must leave the map before it is deleted.
struct Target {
  WindowRecord* record;
  Surface surface;
};

// intern_atoms fills this by position, so the order here and the order of its names must agree.
struct Atoms {
  Atom wm_protocols, wm_delete_window, net_wm_name, net_wm_pid, utf8_string, motif_wm_hints;
};

// The state shared by the whole backend. open_x11_display fills it, and the functions that talk to
// the server need that done first.
struct Connection {
  XDisplay* x = nullptr;
  int screen = 0;
  Window root = None;
  Visual* visual = nullptr;
  GC gc = nullptr;
  XFontStruct* font = nullptr;
  Cursor arrow = None;
  bool exposed = false;                            // something has been shown on the screen
  std::optional<std::vector<XRectangle>> gc_clip;  // as last set on the GC; none: unclipped
  Atoms atoms{};
  std::unordered_map<Window, Target> targets;
  std::unordered_map<COLORREF, unsigned long> allocated_colors;
  unsigned long newest_error = 0;  // the serial of the latest failed request
};

Connection connection;

// Kept apart from kInputMask because a pointer grab accepts pointer events alone in its mask.
constexpr long kPointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
constexpr long kInputMask = ExposureMask | KeyPressMask | KeyReleaseMask | kPointerMask;
// Marks the decorations field of the Motif hints, the third long, as given. Its value of 0 then
// asks for no decorations.
constexpr unsigned long kMotifDecorationsFlag = 1ul << 1;

// ---- Errors ------------------------------------------------------------------

int record_error(XDisplay*, XErrorEvent* error) {
  // Xlib's default handler would end the program. Here the failure is noted by its serial, and
  // failed_since compares that with the requests it cares about.
  connection.newest_error = std::max(connection.newest_error, error->serial);
  return 0;
}

[[noreturn]] int connection_lost(XDisplay*) {
  std::fprintf(stderr, "%s: lost the connection to the X server\n", program_invocation_short_name);
  // No exit handlers: none of them may reach the lost connection again.
  ExitProcess(1);
}

// Requests are buffered and errors arrive later, so XSync waits until the server has dealt with
// everything sent. With first_request 120, an error at serial 123 counts and one at 90 does not.
// This costs a round trip.
bool failed_since(unsigned long first_request) {
  XSync(connection.x, False);
  return connection.newest_error >= first_request;
}

// ---- Geometry X can take -----------------------------------------------------

// Win32 sizes wrap at 32 bits; the core computes them the same way.
LONG extent(LONG from, LONG to) { return static_cast<LONG>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)); }
// X carries positions in 16 signed bits, so 40000 becomes 32767 instead of wrapping to a negative
// place. The wide parameter lets a caller add before clamping without overflow.
int x_position(long long value) { return static_cast<int>(std::clamp<long long>(value, -32768, 32767)); }
// X refuses a side of 0, so an empty or negative size becomes 1. map_client_as_wanted hides an
// empty client area, which would otherwise show as a dot.
unsigned x_side(LONG value) { return static_cast<unsigned>(std::clamp<LONG>(value, 1, 32767)); }
bool has_area(const RECT& r) { return extent(r.left, r.right) > 0 && extent(r.top, r.bottom) > 0; }

void move_resize(Window window, POINT corner, LONG width, LONG height) {
  XMoveResizeWindow(connection.x, window, x_position(corner.x), x_position(corner.y), x_side(width), x_side(height));
}

// ---- Creating windows ----------------------------------------------------------

Window create_x_window(Window parent, const RECT& area, long event_mask, bool override_redirect) {
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // the core paints everything on Expose
  attributes.event_mask = event_mask;
  // Set for popups: the window manager then neither intercepts their mapping nor decorates or
  // places them.
  attributes.override_redirect = override_redirect;
  return XCreateWindow(connection.x, parent, x_position(area.left), x_position(area.top),
                       x_side(extent(area.left, area.right)), x_side(extent(area.top, area.bottom)), 0, CopyFromParent,
                       InputOutput, CopyFromParent, CWBackPixmap | CWEventMask | CWOverrideRedirect, &attributes);
}

void set_net_wm_name(Window window, const char* text) {
  XChangeProperty(connection.x, window, connection.atoms.net_wm_name, connection.atoms.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
}

// A fixed size at a position of the program's choosing.
void set_size_hints(Window window, const RECT& outer) {
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | PMinSize | PMaxSize;
  hints.x = x_position(outer.left);
  hints.y = x_position(outer.top);
  // Equal minimum and maximum make the size fixed: an outer rectangle from 100 to 500 gives 400
  // for both. The hints must therefore be renewed before the program itself resizes the window, as
  // place_window does.
  hints.width = hints.min_width = hints.max_width = static_cast<int>(x_side(extent(outer.left, outer.right)));
  hints.height = hints.min_height = hints.max_height = static_cast<int>(x_side(extent(outer.top, outer.bottom)));
  XSetWMNormalHints(connection.x, window, &hints);
}

// Everything a window manager reads, set before the first map as ICCCM asks.
void describe_to_window_manager(Window window, const DisplayWindowShape& shape) {
  XDisplay* x = connection.x;
  const Atoms& atoms = connection.atoms;
  XStoreName(x, window, shape.text);
  set_net_wm_name(window, shape.text);
  XClassHint class_hint{program_invocation_short_name, const_cast<char*>(shape.class_name)};
  XSetClassHint(x, window, &class_hint);
  // Xlib takes data of format 32 as an array of long, even where long has 64 bits, so an int would
  // not do here. The same holds for the Motif hints below.
  long pid = getpid();
  XChangeProperty(x, window, atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid),
                  1);
  Atom protocols[] = {atoms.wm_delete_window};
  // Announces that the window understands a polite close request, which then arrives in
  // on_client_message. Without it a window manager can just cut the connection to close the
  // window.
  XSetWMProtocols(x, window, protocols, 1);
  set_size_hints(window, shape.outer);
  XWMHints wm_hints{};
  wm_hints.flags = InputHint;
  wm_hints.input = True;
  XSetWMHints(x, window, &wm_hints);
  // The core draws the frame and caption itself.
  long motif[5] = {static_cast<long>(kMotifDecorationsFlag), 0, 0, 0, 0};
  XChangeProperty(x, window, atoms.motif_wm_hints, atoms.motif_wm_hints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
}

// The client area's X window shows only while the area is not empty.
void map_client_as_wanted(const WindowRecord& record) {
  // A top-level's client may be mapped while its frame is still hidden, since it becomes viewable
  // only together with the frame. A child is a single X window, so its own shown flag counts too.
  bool wanted = has_area(record.client_area) && (record.top_level || record.shown);
  if (wanted)
    XMapWindow(connection.x, record.client);
  else
    XUnmapWindow(connection.x, record.client);
}

void make_top_level(WindowRecord& record, const DisplayWindowShape& shape) {
  // StructureNotifyMask is asked for on top-level frames alone; it brings the configure, reparent
  // and map events that follow a window manager's actions.
  record.frame = create_x_window(connection.root, shape.outer, kInputMask | StructureNotifyMask, shape.popup);
  record.x_parent = connection.root;
  if (record.frame == None) return;
  // Windows made before the cursor existed get it in define_arrow_cursor; later ones get it here.
  if (connection.arrow != None) XDefineCursor(connection.x, record.frame, connection.arrow);
  if (!shape.popup) describe_to_window_manager(record.frame, shape);
  record.client = create_x_window(record.frame, shape.client, kInputMask, false);
}

void make_child(WindowRecord& record, const DisplayWindowShape& shape) {
  // The X parent is the parent's client window, so the child's position counts from that client
  // area's corner and the server clips the child to it.
  record.frame = record.client = create_x_window(record_of(shape.parent).client, shape.outer, kInputMask, false);
  if (record.frame != None) XStoreName(connection.x, record.frame, shape.text);
}

// Erasing an id that was not entered does nothing, so this also serves a window whose creation
// failed halfway, and a child, whose two ids are the same.
void forget(WindowRecord& record) {
  connection.targets.erase(record.frame);
  connection.targets.erase(record.client);
}

// ---- The Display table ---------------------------------------------------------

void destroy_window(DisplayWindow* window) {
  WindowRecord& record = record_of(window);
  // Must come before the delete: events for this window may still be queued, and handle drops them
  // once the id is no longer in the map.
  forget(record);
  if (record.frame != None) XDestroyWindow(connection.x, record.frame);  // the client goes with it
  delete &record;
}

DisplayWindow* create_window(const DisplayWindowShape& shape) {
  // Taken before the first request, so that failed_since covers the whole creation.
  unsigned long first_request = NextRequest(connection.x);
  auto* record = new WindowRecord{shape.window, None, None, shape.parent == nullptr, shape.popup};
  record->outer_area = shape.outer;
  record->client_area = shape.client;
  if (record->top_level)
    make_top_level(*record, shape);
  else
    make_child(*record, shape);
  if (record->frame == None || record->client == None) {
    destroy_window(handle_of(record));
    return nullptr;
  }
  map_client_as_wanted(*record);
  // XCreateWindow hands out an id without waiting for the server, so a refusal shows up only after
  // a sync. One check covers the requests made for both X windows.
  if (failed_since(first_request)) {
    destroy_window(handle_of(record));
    return nullptr;
  }
  // Entered after the last failure exit. Events that have arrived meanwhile wait in Xlib's queue
  // until wait_events looks them up. A child gets one entry, as a client surface, so its exposes
  // are reported for the client.
  connection.targets[record->client] = {record, Surface::client};
  if (record->frame != record->client) connection.targets[record->frame] = {record, Surface::frame};
  return handle_of(record);
}

// A child goes through the emptiness test, so showing one without area leaves it unmapped. Hiding
// a top-level uses XWithdrawWindow, which also sends the notice by which a window manager learns
// that the window is withdrawn, not iconified.
void show_window(DisplayWindow* window, bool shown) {
  WindowRecord& record = record_of(window);
  record.shown = shown;
  if (!record.top_level)
    map_client_as_wanted(record);
  else if (shown)
    XMapRaised(connection.x, record.frame);
  else
    XWithdrawWindow(connection.x, record.frame, connection.screen);
}

bool same_size(const RECT& a, const RECT& b) {
  return extent(a.left, a.right) == extent(b.left, b.right) && extent(a.top, a.bottom) == extent(b.top, b.bottom);
}

// A move alone, as in every step of a caption drag, is one request.
void place_window(DisplayWindow* window, RECT outer, RECT client) {
  WindowRecord& record = record_of(window);
  // Compared before the stored rectangle is overwritten. Going from 0..400 to 100..500 keeps the
  // extent of 400 and is a pure move; the client window travels along inside its frame.
  bool moved_only = same_size(outer, record.outer_area);
  record.outer_area = outer;
  record.client_area = client;
  // The serial of the next request, so it has to be read before anything below is sent.
  // on_configure ignores events with a lower serial; a stale position would otherwise pull the
  // window back during a drag.
  record.placed_at = NextRequest(connection.x);
  if (moved_only) {
    XMoveWindow(connection.x, record.frame, x_position(outer.left), x_position(outer.top));
    return;
  }
  // Goes ahead of the resize, as a window manager could hold the window to the old fixed size
  // otherwise.
  if (record.top_level && !record.popup) set_size_hints(record.frame, outer);
  move_resize(record.frame, {outer.left, outer.top}, extent(outer.left, outer.right), extent(outer.top, outer.bottom));
  if (record.client != record.frame)
    move_resize(record.client, {client.left, client.top}, extent(client.left, client.right),
                extent(client.top, client.bottom));
  map_client_as_wanted(record);
}

void set_window_text(DisplayWindow* window, const char* text) {
  WindowRecord& record = record_of(window);
  // Popups are not described to a window manager, so there is no title to keep up to date.
  if (record.popup) return;
  XStoreName(connection.x, record.frame, text);
  if (record.top_level) set_net_wm_name(record.frame, text);
}

void capture_pointer(DisplayWindow* window) {
  if (window == nullptr) {
    XUngrabPointer(connection.x, CurrentTime);
    return;
  }
  // The False is owner_events: while the grab lasts, pointer events are reported for this frame
  // wherever the pointer is, so on_button and on_motion find the capturing window's record.
  XGrabPointer(connection.x, record_of(window).frame, False, kPointerMask, GrabModeAsync, GrabModeAsync, None, None,
               CurrentTime);
}

// A channel of 0..255 scaled into the bits of a TrueColor mask.
unsigned long channel(unsigned value, unsigned long mask) {
  // For the mask 0xF800 the shift is 11 and the largest value 31. A channel of 128 gives (128 * 31
  // + 127) / 255 = 16, placed as 0x8000; 255 gives the full 31. Adding 127 rounds to the nearest
  // step.
  unsigned long largest = mask >> std::countr_zero(mask);
  return (value * largest + 127) / 255 << std::countr_zero(mask);
}

unsigned long pixel_of(COLORREF color) {
  // Drops the top byte, so colors that differ only there share one cache entry.
  color &= 0xFFFFFF;
  const Visual& visual = *connection.visual;
  if (visual.c_class == TrueColor)
    return channel(GetRValue(color), visual.red_mask) | channel(GetGValue(color), visual.green_mask) |
           channel(GetBValue(color), visual.blue_mask);
  auto known = connection.allocated_colors.find(color);
  if (known != connection.allocated_colors.end()) return known->second;
  XColor wanted{};
  // X channels have 16 bits, and 257 stretches the range exactly: 0 stays 0 and 255 becomes 65535.
  wanted.red = static_cast<unsigned short>(GetRValue(color) * 257);
  wanted.green = static_cast<unsigned short>(GetGValue(color) * 257);
  wanted.blue = static_cast<unsigned short>(GetBValue(color) * 257);
  // Black stands in when the colormap has no room. The result is cached either way, so each color
  // asks the server once.
  unsigned long pixel = BlackPixel(connection.x, connection.screen);
  if (XAllocColor(connection.x, DefaultColormap(connection.x, connection.screen), &wanted)) pixel = wanted.pixel;
  return connection.allocated_colors[color] = pixel;
}

Window surface_window(DisplayWindow* window, Surface surface) {
  WindowRecord& record = record_of(window);
  return surface == Surface::frame ? record.frame : record.client;
}

bool same_rectangles(const std::vector<XRectangle>& a, const std::vector<XRectangle>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const XRectangle& p, const XRectangle& q) {
    return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
  });
}

// A run of drawing calls under one clip, as in one paint, sets it on the GC once.
void clip_gc(DisplayClip clip) {
  // No value means unclipped, which comes from a null pointer. An empty list is different: it lets
  // nothing through.
  std::optional<std::vector<XRectangle>> wanted;
  if (clip.rects != nullptr) {
    wanted.emplace();
    for (const RECT& r : std::span(clip.rects, clip.count)) {
      // Both edges are clamped before the subtraction, so a width is at most 65535 and fits X's 16
      // unsigned bits. A rectangle from 30 to 10 gets width 0 rather than a huge one.
      int left = x_position(r.left), top = x_position(r.top);
      wanted->push_back({static_cast<short>(left), static_cast<short>(top),
                         static_cast<unsigned short>(std::max(0, x_position(r.right) - left)),
                         static_cast<unsigned short>(std::max(0, x_position(r.bottom) - top))});
    }
  }
  const auto& current = connection.gc_clip;
  // Relies on gc_clip matching the GC, so clip changes have to go through this function.
  if (current.has_value() == wanted.has_value() && (!wanted || same_rectangles(*current, *wanted))) return;
  if (wanted)
    XSetClipRectangles(connection.x, connection.gc, 0, 0, wanted->data(), static_cast<int>(wanted->size()), Unsorted);
  else
    XSetClipMask(connection.x, connection.gc, None);
  connection.gc_clip = std::move(wanted);
}

void fill_rect(DisplayWindow* window, Surface surface, RECT area, COLORREF color, DisplayClip clip) {
  // Clamping edges rather than the width keeps the far edge in place: -40000 to 100 becomes -32768
  // to 100, with width 32868. Empty and inverted areas return before the GC is touched.
  int left = x_position(area.left), top = x_position(area.top);
  int right = x_position(area.right), bottom = x_position(area.bottom);
  if (right <= left || bottom <= top) return;
  clip_gc(clip);
  XSetForeground(connection.x, connection.gc, pixel_of(color));
  XFillRectangle(connection.x, surface_window(window, surface), connection.gc, left, top,
                 static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
}

void draw_text(DisplayWindow* window, Surface surface, POINT top_left, const char* text, int length, COLORREF color,
               DisplayClip clip) {
  clip_gc(clip);
  XSetForeground(connection.x, connection.gc, pixel_of(color));
  // The core gives the top of the text but X wants the baseline, so the ascent is added: top 20
  // with an ascent of 11 draws at 31. The sum is made in 64 bits and then clamped.
  XDrawString(connection.x, surface_window(window, surface), connection.gc, x_position(top_left.x),
              x_position(static_cast<long long>(top_left.y) + connection.font->ascent), text, length);
}

SIZE text_extent(const char* text, int length) {
  // Computed from the font data held by Xlib, with no round trip. The height is the same for every
  // text, so an empty one has width 0 and a full line's height.
  return {XTextWidth(connection.font, text, length), connection.font->ascent + connection.font->descent};
}

SIZE screen_size() {
  return {DisplayWidth(connection.x, connection.screen), DisplayHeight(connection.x, connection.screen)};
}

// ---- Events --------------------------------------------------------------------

DWORD time_of(Time time) { return static_cast<DWORD>(time); }

// An expose comes as a burst of rectangles, the last with a count of 0; the
// core gets the burst whole, so that it paints once.
void on_expose(const XEvent& event, const Target& target) {
  const XExposeEvent& e = event.xexpose;
  connection.exposed = true;
  WindowRecord& record = *target.record;
  // Frame and client are separate X windows whose bursts count down independently, so their
  // rectangles are gathered apart.
  std::vector<RECT>& burst = target.surface == Surface::frame ? record.frame_burst : record.client_burst;
  burst.push_back({e.x, e.y, e.x + e.width, e.y + e.height});
  // Counts of 2, 1 and 0 give one call with three rectangles. The burst is emptied before the core
  // runs, and the record is not touched afterwards.
  if (e.count == 0) surface_exposed(record.hwnd, target.surface, std::exchange(burst, {}));
}

void on_button(const XEvent& event, const Target& target) {
  const XButtonEvent& e = event.xbutton;
  bool down = e.type == ButtonPress;
  PointerEvent pointer;
  if (e.button == Button1)
    pointer = down ? PointerEvent::left_down : PointerEvent::left_up;
  else if (e.button == Button3)
    pointer = down ? PointerEvent::right_down : PointerEvent::right_up;
  else
    return;
  // Root coordinates are screen coordinates, so it does not matter which X window reported the
  // click. Buttons other than the first and third, the wheel's included, have returned above.
  queue_pointer_input(target.record->hwnd, pointer, {e.x_root, e.y_root}, time_of(e.time));
}

bool next_is_motion_in(Window window) {
  // QueuedAlready looks only at what Xlib has already read. The test must come first, because
  // XPeekEvent would block on an empty queue.
  if (XEventsQueued(connection.x, QueuedAlready) == 0) return false;
  XEvent next;
  XPeekEvent(connection.x, &next);
  return next.type == MotionNotify && next.xmotion.window == window;
}

// Only the latest of a run of moves in one window matters.
void on_motion(const XEvent& event, const Target& target) {
  // The run ends at the first event of another kind or window, so a button release between two
  // moves keeps its place in the order.
  XEvent latest = event;
  while (next_is_motion_in(latest.xmotion.window)) XNextEvent(connection.x, &latest);
  const XMotionEvent& e = latest.xmotion;
  queue_pointer_input(target.record->hwnd, PointerEvent::move, {e.x_root, e.y_root}, time_of(e.time));
}

UINT virtual_key_of(KeySym sym) {
  // Windows names letter keys by their capitals, so XK_b becomes 'A' + 1, which is 'B'.
  if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
  if ((sym >= XK_A && sym <= XK_Z) || (sym >= XK_0 && sym <= XK_9)) return static_cast<UINT>(sym);  // same codes
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  switch (sym) {
    case XK_Return: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Tab: return VK_TAB;
    case XK_BackSpace: return VK_BACK;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    default: return 0;
  }
}

void on_key(const XEvent& event, const Target& target) {
  XKeyEvent e = event.xkey;
  // Index 0 asks for the key's symbol without Shift, so the virtual key stays the same whether
  // Shift is down or not. The event is copied because XLookupKeysym takes a pointer it may write
  // through.
  UINT key = virtual_key_of(XLookupKeysym(&e, 0));
  if (key == 0) return;
  // The state is the one just before this event: pressing Alt itself arrives without the alt
  // modifier, and releasing it arrives with it.
  KeyModifiers modifiers{(e.state & Mod1Mask) != 0, (e.state & ShiftMask) != 0};
  queue_key_input(target.record->hwnd, key, e.type == KeyPress, modifiers, time_of(e.time));
}

void on_client_message(const XEvent& event, const Target& target) {
  const XClientMessageEvent& e = event.xclient;
  // The message type says that it is a window manager protocol, and the first long says which. The
  // core is asked to close the window; nothing is destroyed here.
  if (e.message_type == connection.atoms.wm_protocols && e.format == 32 &&
      static_cast<Atom>(e.data.l[0]) == connection.atoms.wm_delete_window)
    close_requested(target.record->hwnd);
}

void on_configure(const XEvent& event, const Target& target) {
  const XConfigureEvent& e = event.xconfigure;
  WindowRecord& record = *target.record;
  // Sent before the server saw our latest move: that move supersedes it.
  if (e.serial < record.placed_at) return;
  POINT corner{e.x, e.y};
  // A real event gives the position within the parent. With a window manager's frame at 100,80 and
  // ours at 5,20 inside, it says 5,20, so the server is asked and answers 105,100. An event sent
  // by the window manager already holds root coordinates, as does a real one directly under the
  // root.
  if (!e.send_event && record.x_parent != connection.root) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(connection.x, record.frame, connection.root, 0, 0, &x, &y, &child);
    corner = {x, y};
  }
  window_moved(record.hwnd, corner);
}

void on_reparent(const XEvent& event, const Target& target) { target.record->x_parent = event.xreparent.parent; }

// Focus only once mapped: X refuses it to a window that is not viewable.
void on_map(const XEvent&, const Target& target) {
  const WindowRecord& record = *target.record;
  // Popups are left out, so opening a menu does not take the X focus from the window it belongs
  // to.
  if (record.top_level && !record.popup) XSetInputFocus(connection.x, record.frame, RevertToParent, CurrentTime);
}

using Handler = void (*)(const XEvent&, const Target&);

// Indexed by event type and built at compile time. Types without a handler stay null, which handle
// tests for.
constexpr std::array<Handler, LASTEvent> kHandlers = [] {
  std::array<Handler, LASTEvent> table{};
  table[Expose] = on_expose;
  table[ButtonPress] = on_button;
  table[ButtonRelease] = on_button;
  table[MotionNotify] = on_motion;
  table[KeyPress] = on_key;
  table[KeyRelease] = on_key;
  table[ClientMessage] = on_client_message;
  table[ConfigureNotify] = on_configure;
  table[ReparentNotify] = on_reparent;
  table[MapNotify] = on_map;
  return table;
}();

void handle(const XEvent& event) {
  // Extension events have types from LASTEvent up, so the range is checked before the table is
  // indexed.
  if (event.type < 0 || event.type >= LASTEvent || kHandlers[event.type] == nullptr) return;
  auto target = connection.targets.find(event.xany.window);
  if (target == connection.targets.end()) return;  // a window already destroyed, or not ours
  kHandlers[event.type](event, target->second);
}

// The arrow cursor costs a cursor theme's files and libraries, so it is made
// once the program first goes idle after an expose, that is with its windows
// painted on the screen.
void define_arrow_cursor() {
  connection.arrow = XCreateFontCursor(connection.x, XC_left_ptr);
  // Setting it on the frames is enough: X windows without a cursor of their own show their
  // parent's.
  for (const auto& [window, target] : connection.targets)
    if (target.record->top_level && window == target.record->frame)
      XDefineCursor(connection.x, window, connection.arrow);
}

void wait_events() {
  // XPending also flushes the drawing done so far. Once made, the cursor is no longer None, so
  // this happens a single time.
  if (connection.arrow == None && connection.exposed && XPending(connection.x) == 0) define_arrow_cursor();
  XEvent event;
  // Blocks until at least one event is there; the loop then takes whatever else has arrived
  // without blocking. Its last XPending sends out requests still buffered from the handlers.
  XNextEvent(connection.x, &event);
  handle(event);
  while (XPending(connection.x) > 0) {
    XNextEvent(connection.x, &event);
    handle(event);
  }
}

// Filled by position, so the order must follow the members of the core's Display.
constexpr Display kX11Display{create_window,   destroy_window,  show_window, place_window,
                              set_window_text, capture_pointer, fill_rect,   draw_text,
                              text_extent,     screen_size,     wait_events};

Atoms intern_atoms() {
  // The order must match Atoms: the third name, for instance, becomes net_wm_name. Asking for them
  // together takes one round trip, and the False has missing atoms created.
  char* names[] = {const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW"),
                   const_cast<char*>("_NET_WM_NAME"), const_cast<char*>("_NET_WM_PID"),
                   const_cast<char*>("UTF8_STRING"),  const_cast<char*>("_MOTIF_WM_HINTS")};
  Atom found[std::size(names)];
  XInternAtoms(connection.x, names, static_cast<int>(std::size(names)), False, found);
  return {found[0], found[1], found[2], found[3], found[4], found[5]};
}

// The built-in "fixed" font, or else the font a fresh GC already has.
XFontStruct* load_font(GC gc) {
  XFontStruct* font = XLoadQueryFont(connection.x, "fixed");
  // The GC keeps its own font in this case; only the metrics are fetched, for text_extent and
  // draw_text.
  if (font == nullptr) return XQueryFont(connection.x, XGContextFromGC(gc));
  XSetFont(connection.x, gc, font->fid);
  return font;
}

}  // namespace

// Returns null when no server can be reached. Otherwise it installs the error handlers ahead of
// the first requests made here, and makes the GC before the font, which load_font sets on it. The
// returned table is static and needs no release.
const Display* open_x11_display() {
  XDisplay* x = XOpenDisplay(nullptr);
  if (x == nullptr) return nullptr;
  XSetErrorHandler(record_error);
  XSetIOErrorHandler(connection_lost);
  connection.x = x;
  connection.screen = DefaultScreen(x);
  connection.root = RootWindow(x, connection.screen);
  connection.visual = DefaultVisual(x, connection.screen);
  connection.atoms = intern_atoms();
  XGCValues values{};
  values.graphics_exposures = False;
  connection.gc = XCreateGC(x, connection.root, GCGraphicsExposures, &values);
  connection.font = load_font(connection.gc);
  return &kX11Display;
}
