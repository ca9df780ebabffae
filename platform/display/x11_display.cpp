// The display on a real X server through XCB: each Win32 window becomes X
// windows, drawing becomes core X requests, and X events become core input.
#include "x11_display.h"

#include <X11/keysym.h>
#include <errno.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "accessibility_bus.h"
#include "display_backend.h"
#include "driver.h"
#include "watched_descriptors.h"

namespace {

// The X side of one Win32 window. A child's frame and client are one X window.
struct WindowRecord {
  HWND hwnd;
  WindowRecord* parent;  // a child's; the core destroys children before their parent
  xcb_window_t frame;    // the outer rectangle
  xcb_window_t client;   // the client area
  bool top_level;
  bool popup;
  bool shown = false;
  bool mapped = false;               // the frame's MapNotify came: it can take the focus
  RECT outer_area{};                 // as the core last placed it
  RECT client_area{};                // relative to the outer corner
  xcb_window_t x_parent = XCB_NONE;  // the frame's parent: the root, or a window manager's frame
  uint32_t placed_at = 0;            // the sequence number of our latest move of the frame
  bool destroyed_elsewhere = false;  // by another client: its X windows, and its children's, are gone
  // The rectangles of an expose burst whose last one has not come yet.
  std::vector<RECT> frame_burst{}, client_burst{};
};

WindowRecord& record_of(DisplayWindow* window) { return *reinterpret_cast<WindowRecord*>(window); }
DisplayWindow* handle_of(WindowRecord* record) { return reinterpret_cast<DisplayWindow*>(record); }

// Requests for X windows that are gone would only come back as errors.
bool gone(const WindowRecord& record) {
  for (const WindowRecord* at = &record; at != nullptr; at = at->parent)
    if (at->destroyed_elsewhere) return true;
  return false;
}

struct Target {
  WindowRecord* record;
  Surface surface;
};

struct Atoms {
  xcb_atom_t wm_protocols, wm_delete_window, net_wm_name, net_wm_pid, utf8_string, motif_wm_hints;
};
constexpr const char* kAtomNames[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME",
                                      "_NET_WM_PID",  "UTF8_STRING",      "_MOTIF_WM_HINTS"};
static_assert(std::size(kAtomNames) * sizeof(xcb_atom_t) == sizeof(Atoms));

// What text needs of the font: its height and the width of each 8-bit character.
struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  std::array<int, 256> widths{};
};

// The requests sent once, on the first need of their replies.
struct StartUp {
  bool sent = false;
  xcb_intern_atom_cookie_t atoms[std::size(kAtomNames)];
  xcb_void_cookie_t cursor_font_opened, arrow_made;
  xcb_void_cookie_t font_opened;
  xcb_query_font_cookie_t font_queried;
};

// The keyboard mapping: `per_keycode` keysyms for each keycode from `first` on.
struct KeyMap {
  xcb_keycode_t first = 0;
  size_t per_keycode = 0;
  std::vector<xcb_keysym_t> keysyms;
  uint16_t num_lock = 0;  // the modifier bit that Num_Lock sets
};

// The root window's AT_SPI_BUS, where a screen reader's session says its bus is.
struct BusWatch {
  bool wanted = false;  // a listener, and no address from the environment
  xcb_intern_atom_cookie_t asked{};
  xcb_atom_t atom = XCB_NONE;  // none until some client made the atom
  bool looked = false;         // the first look, after the first pixel
  // Atoms of root properties that changed while AT_SPI_BUS did not exist, known to be others.
  std::unordered_set<xcb_atom_t> others;
};

struct Connection {
  xcb_connection_t* x = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_visualtype_t* visual = nullptr;
  xcb_gcontext_t gc = XCB_NONE;
  xcb_font_t font = XCB_NONE;
  FontMetrics metrics;
  bool has_text = false;          // the font draws one-byte characters
  xcb_cursor_t arrow = XCB_NONE;  // none: the server's default cursor
  StartUp start_up;
  Atoms atoms{};
  std::optional<KeyMap> keys;  // fetched on the first key event
  xcb_generic_event_t* peeked = nullptr;
  std::unordered_map<xcb_window_t, Target> targets;
  // X windows that another client destroyed: errors of requests already sent to them tell nothing.
  std::unordered_set<xcb_window_t> destroyed_elsewhere;
  std::unordered_map<COLORREF, uint32_t> allocated_colors;
  std::vector<xcb_rgb_t> colormap;                      // read on the first colour that cannot be allocated
  std::optional<std::vector<xcb_rectangle_t>> gc_clip;  // as last set on the GC; none: unclipped
  BusWatch bus;
};

Connection connection;

constexpr uint32_t kPointerMask =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
constexpr uint32_t kInputMask =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | kPointerMask;
constexpr uint32_t kMotifDecorationsFlag = 1u << 1;
constexpr xcb_window_t kNoId = static_cast<xcb_window_t>(-1);  // what xcb_generate_id gives when out of ids
// The standard cursor font's left pointer and its mask.
constexpr uint16_t kLeftPointerGlyph = 68;
// The setup's status, versions and length, which its length does not count.
constexpr size_t kSetupPrefixBytes = 8;
// What a QueryFont reply's fixed part holds beyond the 32 bytes of every reply.
constexpr size_t kQueryFontBytesPastHeader = sizeof(xcb_query_font_reply_t) - 32;

// ---- Errors ------------------------------------------------------------------

// A reply that did not come is either an X error (the caller's business) or the end of the connection.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> collected(Reply* reply) {
  if (reply == nullptr && xcb_connection_has_error(connection.x)) display_connection_lost();
  return {reply, &std::free};
}

// xcb_request_check without its assertion that no reply comes for a request
// that has none, which a server's reply with a wrong sequence number trips.
// When later replies have not answered yet, a GetInputFocus after the request
// ends the wait, as the sync of xcb_request_check would.
bool succeeded(xcb_void_cookie_t request) {
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  if (!xcb_poll_for_reply(connection.x, request.sequence, &reply, &error)) {
    xcb_discard_reply(connection.x, xcb_get_input_focus(connection.x).sequence);
    reply = xcb_wait_for_reply(connection.x, request.sequence, &error);
  }
  if (reply != nullptr || (error == nullptr && xcb_connection_has_error(connection.x))) display_connection_lost();
  std::free(error);
  return error == nullptr;
}

// A reply's length counts what follows its first 32 bytes; lists that run
// past it are no X server's.
void check_list(const xcb_generic_reply_t& reply, size_t bytes_past_header) {
  if (bytes_past_header > size_t{reply.length} * 4) display_connection_lost();
}

// For a request that may meet a resource already gone, whose error tells the program nothing.
void drop_error_of(xcb_void_cookie_t request) { xcb_discard_reply(connection.x, request.sequence); }

// ---- The accessibility bus ---------------------------------------------------

constexpr const char* kBusAtomName = "AT_SPI_BUS";

// Asked with the start-up batch, only if some client made the atom, so that
// no round trip is added, and before its last request with a reply, which
// ends the wait for this one too; the root's property changes tell of a
// screen reader started later.
void ask_for_bus_atom() {
  BusWatch& bus = connection.bus;
  bus.wanted = accessibility_bus_wanted() && !accessibility_bus_override();
  if (!bus.wanted) return;
  bus.asked = xcb_intern_atom(connection.x, 1, static_cast<uint16_t>(std::strlen(kBusAtomName)), kBusAtomName);
  uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection.x, connection.screen->root, XCB_CW_EVENT_MASK, &mask);
}

void take_bus_atom() {
  BusWatch& bus = connection.bus;
  if (!bus.wanted) return;
  auto reply = collected(xcb_intern_atom_reply(connection.x, bus.asked, nullptr));
  bus.atom = reply ? reply->atom : XCB_NONE;
}

// The property as a string of 8-bit text, or empty when it is none or not one.
std::string bus_property() {
  constexpr uint32_t kLongs = kLongestBusAddress / 4;
  auto reply =
      collected(xcb_get_property_reply(connection.x,
                                       xcb_get_property(connection.x, 0, connection.screen->root, connection.bus.atom,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, kLongs),
                                       nullptr));
  if (!reply || reply->format != 8 || reply->bytes_after != 0 ||
      (reply->type != XCB_ATOM_STRING && reply->type != connection.atoms.utf8_string))
    return {};
  check_list(reinterpret_cast<const xcb_generic_reply_t&>(*reply), reply->value_len);
  std::string value(static_cast<const char*>(xcb_get_property_value(reply.get())), reply->value_len);
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value.find('\0') == std::string::npos ? value : std::string{};
}

void read_bus_property() { accessibility_bus_seen(connection.bus.atom == XCB_NONE ? "" : bus_property()); }

// After the first pixel: the environment's address, or the root's.
void look_for_bus_once() {
  BusWatch& bus = connection.bus;
  if (bus.looked) return;
  bus.looked = true;
  if (!accessibility_bus_wanted()) return;
  if (std::optional<std::string> address = accessibility_bus_override()) {
    accessibility_bus_seen(*address);
    return;
  }
  if (bus.atom != XCB_NONE) read_bus_property();
}

// Once some client makes AT_SPI_BUS, a root property of an atom not seen
// before may be it: each atom is asked about once, so that the root's busy
// properties cost a round trip each at most, ever.
void learn_bus_atom(xcb_atom_t changed) {
  BusWatch& bus = connection.bus;
  constexpr size_t kMostOthers = 4096;  // atoms are any client's to make, without end
  if (bus.others.contains(changed)) return;
  if (bus.others.size() >= kMostOthers) bus.others.clear();
  auto reply = collected(xcb_intern_atom_reply(
      connection.x, xcb_intern_atom(connection.x, 1, static_cast<uint16_t>(std::strlen(kBusAtomName)), kBusAtomName),
      nullptr));
  bus.atom = reply ? reply->atom : XCB_NONE;
  if (bus.atom != changed) bus.others.insert(changed);
}

void on_root_property(const xcb_property_notify_event_t& e) {
  BusWatch& bus = connection.bus;
  if (e.window != connection.screen->root || !bus.wanted || !bus.looked) return;
  if (bus.atom == XCB_NONE) learn_bus_atom(e.atom);
  if (bus.atom != XCB_NONE && e.atom == bus.atom) read_bus_property();
}

// ---- Start-up ------------------------------------------------------------------

// The server's font path may lack the cursor font or "fixed": each request
// is checked, with the replies that the start-up waits for anyway.
void send_start_up_requests() {
  StartUp& start = connection.start_up;
  start.sent = true;
  for (size_t i = 0; i < std::size(kAtomNames); ++i)
    start.atoms[i] = xcb_intern_atom(connection.x, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
  ask_for_bus_atom();
  xcb_font_t cursor_font = xcb_generate_id(connection.x);
  start.cursor_font_opened = xcb_open_font_checked(connection.x, cursor_font, 6, "cursor");
  connection.arrow = xcb_generate_id(connection.x);
  start.arrow_made =
      xcb_create_glyph_cursor_checked(connection.x, connection.arrow, cursor_font, cursor_font, kLeftPointerGlyph,
                                      kLeftPointerGlyph + 1, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
  drop_error_of(xcb_close_font_checked(connection.x, cursor_font));
  connection.font = xcb_generate_id(connection.x);
  start.font_opened = xcb_open_font_checked(connection.x, connection.font, 5, "fixed");
  // The last request with a reply, so that the checks before it need no wait of their own.
  start.font_queried = xcb_query_font(connection.x, connection.font);
  connection.gc = xcb_generate_id(connection.x);
  uint32_t no_exposures = 0;
  xcb_create_gc(connection.x, connection.gc, connection.screen->root, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

// Its fixed part is longer than every reply's 32 bytes, so even that is
// checked before a field of it is read. A character list that does not match
// the font's range is no X server's either.
void check_font_reply(const xcb_query_font_reply_t& font) {
  const auto& header = reinterpret_cast<const xcb_generic_reply_t&>(font);
  check_list(header, kQueryFontBytesPastHeader);
  check_list(header, kQueryFontBytesPastHeader + size_t{font.properties_len} * sizeof(xcb_fontprop_t) +
                         size_t{font.char_infos_len} * sizeof(xcb_charinfo_t));
  bool ranges = font.min_byte1 <= font.max_byte1 && font.min_char_or_byte2 <= font.max_char_or_byte2;
  size_t characters =
      size_t{font.max_byte1 - font.min_byte1 + 1u} * (font.max_char_or_byte2 - font.min_char_or_byte2 + 1u);
  if (!ranges || (font.char_infos_len != 0 && font.char_infos_len != characters)) display_connection_lost();
}

const xcb_charinfo_t* char_info(const xcb_query_font_reply_t& font, const xcb_charinfo_t* infos, unsigned c) {
  if (font.min_byte1 != 0 || c < font.min_char_or_byte2 || c > font.max_char_or_byte2) return nullptr;
  if (xcb_query_font_char_infos_length(&font) == 0) return &font.max_bounds;  // all characters alike
  const xcb_charinfo_t& info = infos[c - font.min_char_or_byte2];
  bool missing = info.character_width == 0 && info.left_side_bearing == 0 && info.right_side_bearing == 0 &&
                 info.ascent == 0 && info.descent == 0;
  return missing ? nullptr : &info;
}

// A character the font lacks takes the width of its default character, or none.
FontMetrics metrics_of(const xcb_query_font_reply_t& font) {
  check_font_reply(font);
  FontMetrics metrics;
  metrics.ascent = font.font_ascent;
  metrics.descent = font.font_descent;
  const xcb_charinfo_t* infos = xcb_query_font_char_infos(&font);
  const xcb_charinfo_t* fallback = char_info(font, infos, font.default_char);
  for (unsigned c = 0; c < metrics.widths.size(); ++c) {
    const xcb_charinfo_t* info = char_info(font, infos, c);
    if (info == nullptr) info = fallback;
    metrics.widths[c] = info ? info->character_width : 0;
  }
  return metrics;
}

// A two-byte font without the first row shows none of the program's text.
bool has_one_byte_text(const FontMetrics& metrics) {
  return std::any_of(metrics.widths.begin(), metrics.widths.end(), [](int width) { return width != 0; });
}

std::optional<FontMetrics> usable_metrics(const xcb_query_font_reply_t* font) {
  if (font == nullptr) return std::nullopt;
  FontMetrics metrics = metrics_of(*font);
  if (!has_one_byte_text(metrics)) return std::nullopt;
  return metrics;
}

// The "fixed" font, or else the font a fresh GC already has, or else no text.
void take_font() {
  StartUp& start = connection.start_up;
  auto font = collected(xcb_query_font_reply(connection.x, start.font_queried, nullptr));
  std::optional<FontMetrics> metrics = succeeded(start.font_opened) ? usable_metrics(font.get()) : std::nullopt;
  if (metrics) {
    xcb_change_gc(connection.x, connection.gc, XCB_GC_FONT, &connection.font);
  } else {
    connection.font = XCB_NONE;
    font = collected(xcb_query_font_reply(connection.x, xcb_query_font(connection.x, connection.gc), nullptr));
    metrics = usable_metrics(font.get());
  }
  connection.has_text = metrics.has_value();
  if (metrics) connection.metrics = *metrics;
}

// Without the cursor font the windows keep the server's default cursor.
void take_arrow() {
  StartUp& start = connection.start_up;
  bool font_opened = succeeded(start.cursor_font_opened);
  bool arrow_made = succeeded(start.arrow_made);
  if (!font_opened || !arrow_made) connection.arrow = XCB_NONE;
}

void take_start_up_replies() {
  xcb_atom_t* atoms = &connection.atoms.wm_protocols;
  for (size_t i = 0; i < std::size(kAtomNames); ++i) {
    auto reply = collected(xcb_intern_atom_reply(connection.x, connection.start_up.atoms[i], nullptr));
    atoms[i] = reply ? reply->atom : XCB_NONE;
  }
  take_bus_atom();
  take_font();
  take_arrow();
}

// Everything that waits for the start-up replies comes through here.
void finish_start_up() {
  if (connection.start_up.sent) return;
  send_start_up_requests();
  take_start_up_replies();
}

// ---- Geometry X can take -----------------------------------------------------

// Win32 sizes wrap at 32 bits; the core computes them the same way.
LONG extent(LONG from, LONG to) { return static_cast<LONG>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)); }
int16_t x_position(long long value) { return static_cast<int16_t>(std::clamp<long long>(value, -32768, 32767)); }
uint16_t x_side(LONG value) { return static_cast<uint16_t>(std::clamp<LONG>(value, 1, 32767)); }
bool has_area(const RECT& r) { return extent(r.left, r.right) > 0 && extent(r.top, r.bottom) > 0; }

// Returns the request's sequence number.
uint32_t move_resize(xcb_window_t window, POINT corner, LONG width, LONG height) {
  uint32_t values[] = {static_cast<uint32_t>(x_position(corner.x)), static_cast<uint32_t>(x_position(corner.y)),
                       x_side(width), x_side(height)};
  return xcb_configure_window(
             connection.x, window,
             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values)
      .sequence;
}

// ---- Creating windows ----------------------------------------------------------

struct CreatedWindow {
  xcb_window_t id;
  xcb_void_cookie_t request;
};

CreatedWindow create_x_window(xcb_window_t parent, const RECT& area, uint32_t event_mask, bool override_redirect) {
  xcb_window_t id = xcb_generate_id(connection.x);
  if (id == kNoId) return {XCB_NONE, {}};
  // The core paints everything on Expose, so the server paints no background.
  uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
  uint32_t values[] = {XCB_BACK_PIXMAP_NONE, override_redirect, event_mask};
  xcb_void_cookie_t request = xcb_create_window_checked(
      connection.x, XCB_COPY_FROM_PARENT, id, parent, x_position(area.left), x_position(area.top),
      x_side(extent(area.left, area.right)), x_side(extent(area.top, area.bottom)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
      XCB_COPY_FROM_PARENT, mask, values);
  return {id, request};
}

void set_string(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& text) {
  xcb_change_property(connection.x, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                      static_cast<uint32_t>(text.size()), text.data());
}

void set_cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const uint32_t* values, uint32_t count) {
  xcb_change_property(connection.x, XCB_PROP_MODE_REPLACE, window, property, type, 32, count, values);
}

void set_titles(xcb_window_t window, const char* text) {
  set_string(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, text);
  set_string(window, connection.atoms.net_wm_name, connection.atoms.utf8_string, text);
}

// A fixed size at a position of the program's choosing.
void set_size_hints(xcb_window_t window, const RECT& outer) {
  xcb_size_hints_t hints{};
  hints.flags = XCB_ICCCM_SIZE_HINT_US_POSITION | XCB_ICCCM_SIZE_HINT_P_POSITION;
  hints.x = x_position(outer.left);
  hints.y = x_position(outer.top);
  hints.width = x_side(extent(outer.left, outer.right));
  hints.height = x_side(extent(outer.top, outer.bottom));
  xcb_icccm_size_hints_set_min_size(&hints, hints.width, hints.height);
  xcb_icccm_size_hints_set_max_size(&hints, hints.width, hints.height);
  // A position names our own window's corner, not that of a frame a manager puts around it.
  xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
  xcb_icccm_set_wm_normal_hints(connection.x, window, &hints);
}

// Everything a window manager reads, set before the first map as ICCCM asks.
void describe_to_window_manager(xcb_window_t window, const DisplayWindowShape& shape) {
  xcb_connection_t* x = connection.x;
  const Atoms& atoms = connection.atoms;
  set_titles(window, shape.text);
  std::string class_hint = std::string(program_invocation_short_name) + '\0' + shape.class_name + '\0';
  xcb_icccm_set_wm_class(x, window, static_cast<uint32_t>(class_hint.size()), class_hint.data());
  uint32_t pid = static_cast<uint32_t>(getpid());
  set_cardinals(window, atoms.net_wm_pid, XCB_ATOM_CARDINAL, &pid, 1);
  // A process identifier means something only on the machine that it names.
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) set_string(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
  xcb_atom_t protocols[] = {atoms.wm_delete_window};
  xcb_icccm_set_wm_protocols(x, window, atoms.wm_protocols, 1, protocols);
  set_size_hints(window, shape.outer);
  xcb_icccm_wm_hints_t wm_hints{};
  xcb_icccm_wm_hints_set_input(&wm_hints, 1);
  xcb_icccm_set_wm_hints(x, window, &wm_hints);
  // The core draws the frame and caption itself.
  uint32_t motif[5] = {kMotifDecorationsFlag, 0, 0, 0, 0};
  set_cardinals(window, atoms.motif_wm_hints, atoms.motif_wm_hints, motif, 5);
}

// The client area's X window shows only while the area is not empty.
void map_client_as_wanted(const WindowRecord& record) {
  bool wanted = has_area(record.client_area) && (record.top_level || record.shown);
  if (wanted)
    xcb_map_window(connection.x, record.client);
  else
    xcb_unmap_window(connection.x, record.client);
}

// The creation requests of a window's X windows; one that could not even be
// sent (no id left) has none.
struct CreationRequests {
  std::optional<xcb_void_cookie_t> frame;
  std::optional<xcb_void_cookie_t> client;  // none for a child, whose frame is its client
};

std::optional<xcb_void_cookie_t> request_of(const CreatedWindow& window) {
  if (window.id == XCB_NONE) return std::nullopt;
  return window.request;
}

CreationRequests request_windows(WindowRecord& record, const DisplayWindowShape& shape) {
  if (!record.top_level) {
    CreatedWindow child = create_x_window(record_of(shape.parent).client, shape.outer, kInputMask, false);
    record.frame = record.client = child.id;
    return {request_of(child), std::nullopt};
  }
  const xcb_window_t root = connection.screen->root;
  CreatedWindow frame = create_x_window(
      root, shape.outer, kInputMask | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE, shape.popup);
  record.frame = frame.id;
  record.x_parent = root;
  if (frame.id == XCB_NONE) return {};
  CreatedWindow client = create_x_window(frame.id, shape.client, kInputMask, false);
  record.client = client.id;
  return {request_of(frame), request_of(client)};
}

// Each creation request is checked, so none of their errors is left to arrive as an event.
bool made(const std::optional<xcb_void_cookie_t>& request) { return request && succeeded(*request); }

void forget(WindowRecord& record) {
  connection.targets.erase(record.frame);
  connection.targets.erase(record.client);
}

// ---- The Display table ---------------------------------------------------------

void destroy_window(DisplayWindow* window) {
  WindowRecord& record = record_of(window);
  forget(record);
  if (record.frame != XCB_NONE && !gone(record))
    xcb_destroy_window(connection.x, record.frame);  // the client goes with it
  delete &record;
}

// The first window's creation goes out before the start-up requests, so
// the wait for their replies also tells whether the server made it.
DisplayWindow* create_window(const DisplayWindowShape& shape) {
  WindowRecord* parent = shape.parent ? &record_of(shape.parent) : nullptr;
  auto* record = new WindowRecord{shape.window, parent, XCB_NONE, XCB_NONE, shape.parent == nullptr, shape.popup};
  record->outer_area = shape.outer;
  record->client_area = shape.client;
  CreationRequests requests = request_windows(*record, shape);
  finish_start_up();
  bool frame_made = made(requests.frame);
  bool client_made = requests.client ? made(requests.client) : frame_made && record->client == record->frame;
  if (!frame_made || !client_made) {
    if (!frame_made) record->frame = XCB_NONE;  // nothing to destroy: a refused frame has no client area either
    destroy_window(handle_of(record));
    return nullptr;
  }
  // Not at the creation: the first window's goes out before the arrow is known.
  if (record->top_level && connection.arrow != XCB_NONE)
    xcb_change_window_attributes(connection.x, record->frame, XCB_CW_CURSOR, &connection.arrow);
  if (record->top_level && !shape.popup) describe_to_window_manager(record->frame, shape);
  if (!record->top_level) set_string(record->frame, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, shape.text);
  map_client_as_wanted(*record);
  connection.targets[record->client] = {record, Surface::client};
  if (record->frame != record->client) connection.targets[record->frame] = {record, Surface::frame};
  return handle_of(record);
}

void withdraw(xcb_window_t window) {
  xcb_unmap_window(connection.x, window);
  // ICCCM's synthetic UnmapNotify tells the manager even when the window was never mapped.
  xcb_unmap_notify_event_t notice{};
  notice.response_type = XCB_UNMAP_NOTIFY;
  notice.event = connection.screen->root;
  notice.window = window;
  xcb_send_event(connection.x, 0, connection.screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&notice));
}

void show_window(DisplayWindow* window, bool shown) {
  WindowRecord& record = record_of(window);
  if (gone(record)) return;
  record.shown = shown;
  if (!record.top_level) {
    map_client_as_wanted(record);
  } else if (shown) {
    uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection.x, record.frame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_map_window(connection.x, record.frame);
  } else {
    withdraw(record.frame);
  }
}

bool same_size(const RECT& a, const RECT& b) {
  return extent(a.left, a.right) == extent(b.left, b.right) && extent(a.top, a.bottom) == extent(b.top, b.bottom);
}

// A move alone, as in every step of a caption drag, is one request.
void place_window(DisplayWindow* window, RECT outer, RECT client) {
  WindowRecord& record = record_of(window);
  if (gone(record)) return;
  bool moved_only = same_size(outer, record.outer_area);
  record.outer_area = outer;
  record.client_area = client;
  if (moved_only) {
    uint32_t corner[] = {static_cast<uint32_t>(x_position(outer.left)), static_cast<uint32_t>(x_position(outer.top))};
    record.placed_at =
        xcb_configure_window(connection.x, record.frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner).sequence;
    return;
  }
  if (record.top_level && !record.popup) set_size_hints(record.frame, outer);
  record.placed_at = move_resize(record.frame, {outer.left, outer.top}, extent(outer.left, outer.right),
                                 extent(outer.top, outer.bottom));
  if (record.client != record.frame)
    move_resize(record.client, {client.left, client.top}, extent(client.left, client.right),
                extent(client.top, client.bottom));
  map_client_as_wanted(record);
}

void set_window_text(DisplayWindow* window, const char* text) {
  WindowRecord& record = record_of(window);
  if (gone(record)) return;
  if (record.popup) return;
  if (record.top_level)
    set_titles(record.frame, text);
  else
    set_string(record.frame, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, text);
}

// Until the frame is mapped X refuses it the focus; the MapNotify gives it then.
void activate_window(DisplayWindow* window) {
  const WindowRecord& record = record_of(window);
  if (record.top_level && !record.popup && record.mapped)
    xcb_set_input_focus(connection.x, XCB_INPUT_FOCUS_PARENT, record.frame, XCB_CURRENT_TIME);
}

// The grab's reply says nothing the core acts on, so it is never waited for.
void capture_pointer(DisplayWindow* window) {
  if (window == nullptr) {
    xcb_ungrab_pointer(connection.x, XCB_CURRENT_TIME);
    return;
  }
  if (gone(record_of(window))) return;
  xcb_grab_pointer_cookie_t grab =
      xcb_grab_pointer(connection.x, 0, record_of(window).frame, kPointerMask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                       XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
  xcb_discard_reply(connection.x, grab.sequence);
}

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

xcb_window_t surface_window(DisplayWindow* window, Surface surface) {
  WindowRecord& record = record_of(window);
  return surface == Surface::frame ? record.frame : record.client;
}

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

void fill_rect(DisplayWindow* window, Surface surface, RECT area, COLORREF color, DisplayClip clip) {
  int left = x_position(area.left), top = x_position(area.top);
  int right = x_position(area.right), bottom = x_position(area.bottom);
  if (right <= left || bottom <= top || gone(record_of(window))) return;
  clip_gc(clip);
  set_foreground(color);
  xcb_rectangle_t rectangle{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<uint16_t>(right - left),
                            static_cast<uint16_t>(bottom - top)};
  xcb_poly_fill_rectangle(connection.x, surface_window(window, surface), connection.gc, 1, &rectangle);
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

void draw_text(DisplayWindow* window, Surface surface, POINT top_left, const char* text, int length, COLORREF color,
               DisplayClip clip) {
  if (length <= 0 || !connection.has_text || gone(record_of(window))) return;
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

// What the server shows at a point of the surface; none where the window is not viewable.
COLORREF read_pixel(DisplayWindow* window, Surface surface, POINT at) {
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

SIZE screen_size() { return {connection.screen->width_in_pixels, connection.screen->height_in_pixels}; }

// ---- Events --------------------------------------------------------------------

xcb_generic_event_t* take_peeked() { return std::exchange(connection.peeked, nullptr); }

// The next event already read from the server, without reading more.
const xcb_generic_event_t* peek_queued() {
  if (connection.peeked == nullptr) connection.peeked = xcb_poll_for_queued_event(connection.x);
  return connection.peeked;
}

// The top bit of an event's type says that a client sent it.
template <typename Event>
uint8_t type_of(const Event& event) {
  return event.response_type & 0x7F;
}
template <typename Event>
bool is_synthetic(const Event& event) {
  return (event.response_type & 0x80) != 0;
}

DWORD time_of(xcb_timestamp_t time) { return static_cast<DWORD>(time); }

// An expose comes as a burst of rectangles, the last with a count of 0; the
// core gets the burst whole, so that it paints once. Any client can send
// exposes, and one whose count never reaches 0 would grow the burst without
// bound, so a long burst is handed over in parts.
constexpr size_t kLongestBurst = 256;

void on_expose(const xcb_expose_event_t& e, const Target& target) {
  WindowRecord& record = *target.record;
  std::vector<RECT>& burst = target.surface == Surface::frame ? record.frame_burst : record.client_burst;
  burst.push_back({e.x, e.y, e.x + e.width, e.y + e.height});
  if (e.count == 0 || burst.size() == kLongestBurst)
    surface_exposed(record.hwnd, target.surface, std::exchange(burst, {}));
}

void on_button(const xcb_button_press_event_t& e, const Target& target) {
  bool down = type_of(e) == XCB_BUTTON_PRESS;
  PointerEvent pointer;
  if (e.detail == XCB_BUTTON_INDEX_1)
    pointer = down ? PointerEvent::left_down : PointerEvent::left_up;
  else if (e.detail == XCB_BUTTON_INDEX_3)
    pointer = down ? PointerEvent::right_down : PointerEvent::right_up;
  else
    return;
  queue_pointer_input(target.record->hwnd, pointer, {e.root_x, e.root_y}, time_of(e.time));
}

bool next_is_motion_in(xcb_window_t window) {
  const xcb_generic_event_t* next = peek_queued();
  return next && type_of(*next) == XCB_MOTION_NOTIFY &&
         reinterpret_cast<const xcb_motion_notify_event_t*>(next)->event == window;
}

// Only the latest of a run of moves in one window matters.
void on_motion(const xcb_motion_notify_event_t& event, const Target& target) {
  xcb_motion_notify_event_t latest = event;
  while (next_is_motion_in(latest.event)) {
    xcb_generic_event_t* next = take_peeked();
    latest = *reinterpret_cast<xcb_motion_notify_event_t*>(next);
    std::free(next);
  }
  queue_pointer_input(target.record->hwnd, PointerEvent::move, {latest.root_x, latest.root_y}, time_of(latest.time));
}

UINT virtual_key_of(xcb_keysym_t sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
  if ((sym >= XK_A && sym <= XK_Z) || (sym >= XK_0 && sym <= XK_9)) return static_cast<UINT>(sym);  // same codes
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  switch (sym) {
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Tab: return VK_TAB;
    case XK_BackSpace: return VK_BACK;
    case XK_Left:
    case XK_KP_Left: return VK_LEFT;
    case XK_Up:
    case XK_KP_Up: return VK_UP;
    case XK_Right:
    case XK_KP_Right: return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VK_DOWN;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    default: return 0;
  }
}

xcb_keysym_t keysym_at(const KeyMap& map, xcb_keycode_t code, size_t column) {
  if (code < map.first || column >= map.per_keycode) return XCB_NO_SYMBOL;
  size_t at = (code - map.first) * map.per_keycode + column;
  return at < map.keysyms.size() ? map.keysyms[at] : XCB_NO_SYMBOL;
}

bool types(const KeyMap& map, xcb_keycode_t code, xcb_keysym_t sym) {
  for (size_t column = 0; column < map.per_keycode; ++column)
    if (keysym_at(map, code, column) == sym) return true;
  return false;
}

// The modifier bit of the Num_Lock key, or 0 when no modifier carries it.
uint16_t num_lock_bit(const KeyMap& map, xcb_get_modifier_mapping_cookie_t request) {
  auto mapping = collected(xcb_get_modifier_mapping_reply(connection.x, request, nullptr));
  if (!mapping) return 0;
  size_t per_modifier = mapping->keycodes_per_modifier;
  check_list(reinterpret_cast<const xcb_generic_reply_t&>(*mapping), 8 * per_modifier);
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
  for (size_t i = 0; i < 8 * per_modifier; ++i)
    if (codes[i] != 0 && types(map, codes[i], XK_Num_Lock)) return static_cast<uint16_t>(1u << (i / per_modifier));
  return 0;
}

// The keyboard and modifier mappings, asked for together on the first key.
const KeyMap& key_map() {
  if (connection.keys) return *connection.keys;
  const xcb_setup_t* setup = xcb_get_setup(connection.x);
  KeyMap& map = connection.keys.emplace();
  map.first = setup->min_keycode;
  auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_cookie_t keyboard = xcb_get_keyboard_mapping(connection.x, map.first, count);
  xcb_get_modifier_mapping_cookie_t modifiers = xcb_get_modifier_mapping(connection.x);
  if (auto reply = collected(xcb_get_keyboard_mapping_reply(connection.x, keyboard, nullptr))) {
    map.per_keycode = reply->keysyms_per_keycode;
    // The reply's length is its count of keysyms, one row of them for each keycode asked for.
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    map.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    if (map.keysyms.size() != map.per_keycode * count) display_connection_lost();
  }
  map.num_lock = num_lock_bit(map, modifiers);
  return map;
}

// With Num Lock on, the keypad gives its digits, which the programs do not act on.
xcb_keysym_t keysym_of(const xcb_key_press_event_t& e) {
  const KeyMap& map = key_map();
  if (e.state & map.num_lock) {
    xcb_keysym_t locked = keysym_at(map, e.detail, 1);
    if (xcb_is_keypad_key(locked)) return locked;
  }
  return keysym_at(map, e.detail, 0);
}

void on_key(const xcb_key_press_event_t& e, const Target& target) {
  UINT key = virtual_key_of(keysym_of(e));
  if (key == 0) return;
  KeyModifiers modifiers{(e.state & XCB_MOD_MASK_1) != 0, (e.state & XCB_MOD_MASK_SHIFT) != 0};
  bool down = type_of(e) == XCB_KEY_PRESS;
  queue_key_input(target.record->hwnd, key, down, modifiers, time_of(e.time));
}

// A new keyboard or modifier mapping is fetched again with the next key.
void on_mapping(const xcb_mapping_notify_event_t&) { connection.keys.reset(); }

void on_client_message(const xcb_client_message_event_t& e, const Target& target) {
  if (e.type == connection.atoms.wm_protocols && e.format == 32 &&
      e.data.data32[0] == connection.atoms.wm_delete_window)
    close_requested(target.record->hwnd);
}

// Where the frame lies on the root, asked of the server.
POINT root_position(xcb_window_t window) {
  auto reply = collected(xcb_translate_coordinates_reply(
      connection.x, xcb_translate_coordinates(connection.x, window, connection.screen->root, 0, 0), nullptr));
  return reply ? POINT{reply->dst_x, reply->dst_y} : POINT{0, 0};
}

void on_configure(const xcb_configure_notify_event_t& e, const Target& target) {
  WindowRecord& record = *target.record;
  const auto& generic = reinterpret_cast<const xcb_generic_event_t&>(e);
  // Sent before the server saw our latest move: that move supersedes it.
  if (static_cast<int32_t>(generic.full_sequence - record.placed_at) < 0) return;
  POINT corner{e.x, e.y};
  if (!is_synthetic(e) && record.x_parent != connection.screen->root) corner = root_position(record.frame);
  window_moved(record.hwnd, corner);
}

// Our own destruction forgets a window first, so this is someone else's.
void on_destroy(const xcb_destroy_notify_event_t&, const Target& target) {
  WindowRecord& record = *target.record;
  record.destroyed_elsewhere = true;
  connection.destroyed_elsewhere.insert({record.frame, record.client});
  forget(record);
  if (record.top_level) window_destroyed_elsewhere(record.hwnd);
}

void on_reparent(const xcb_reparent_notify_event_t& e, const Target& target) { target.record->x_parent = e.parent; }

// Focus only once mapped: X refuses it to a window that is not viewable.
void on_map(const xcb_map_notify_event_t&, const Target& target) {
  WindowRecord& record = *target.record;
  record.mapped = true;
  if (record.top_level && !record.popup)
    xcb_set_input_focus(connection.x, XCB_INPUT_FOCUS_PARENT, record.frame, XCB_CURRENT_TIME);
}

// The focus moving between a frame and its own client area, or lent to a
// grab for a while, changes no activation.
void on_focus(const xcb_focus_in_event_t& e, const Target& target) {
  if (e.mode != XCB_NOTIFY_MODE_NORMAL || e.detail == XCB_NOTIFY_DETAIL_INFERIOR ||
      e.detail == XCB_NOTIFY_DETAIL_POINTER || target.surface != Surface::frame)
    return;
  focus_changed(target.record->hwnd, type_of(e) == XCB_FOCUS_IN);
}

// A request sent before the program heard of a destruction elsewhere fails
// on a window that is gone, its own or one of its children.
bool names_a_window_gone(const xcb_generic_error_t& error) {
  if (error.error_code != XCB_WINDOW && error.error_code != XCB_DRAWABLE) return false;
  if (connection.destroyed_elsewhere.contains(error.resource_id)) return true;
  auto target = connection.targets.find(error.resource_id);
  return target != connection.targets.end() && gone(*target->second.record);
}

// An error of a request nobody checks: said on standard error, otherwise ignored.
void on_error(const xcb_generic_event_t& event) {
  const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
  if (names_a_window_gone(error)) return;
  std::fprintf(stderr, "%s: X error %u on request %u.%u (sequence %u)\n", program_invocation_short_name,
               unsigned{error.error_code}, unsigned{error.major_code}, unsigned{error.minor_code},
               unsigned{error.full_sequence});
}

using Handler = void (*)(const xcb_generic_event_t&);

// Hands an event of type `Event` to `handle` with the target its `window` field names.
template <typename Event, auto window, void (*handle)(const Event&, const Target&)>
void dispatch(const xcb_generic_event_t& generic) {
  const auto& event = reinterpret_cast<const Event&>(generic);
  auto target = connection.targets.find(event.*window);
  if (target == connection.targets.end()) return;  // a window already destroyed, or not ours
  handle(event, target->second);
}

template <typename Event, void (*handle)(const Event&)>
void dispatch_unaddressed(const xcb_generic_event_t& generic) {
  handle(reinterpret_cast<const Event&>(generic));
}

constexpr size_t kCoreEventTypes = XCB_GE_GENERIC;

constexpr std::array<Handler, kCoreEventTypes> kHandlers = [] {
  std::array<Handler, kCoreEventTypes> table{};
  table[0] = on_error;
  table[XCB_EXPOSE] = dispatch<xcb_expose_event_t, &xcb_expose_event_t::window, on_expose>;
  table[XCB_BUTTON_PRESS] = dispatch<xcb_button_press_event_t, &xcb_button_press_event_t::event, on_button>;
  table[XCB_BUTTON_RELEASE] = table[XCB_BUTTON_PRESS];
  table[XCB_MOTION_NOTIFY] = dispatch<xcb_motion_notify_event_t, &xcb_motion_notify_event_t::event, on_motion>;
  table[XCB_KEY_PRESS] = dispatch<xcb_key_press_event_t, &xcb_key_press_event_t::event, on_key>;
  table[XCB_KEY_RELEASE] = table[XCB_KEY_PRESS];
  table[XCB_CLIENT_MESSAGE] =
      dispatch<xcb_client_message_event_t, &xcb_client_message_event_t::window, on_client_message>;
  table[XCB_CONFIGURE_NOTIFY] =
      dispatch<xcb_configure_notify_event_t, &xcb_configure_notify_event_t::window, on_configure>;
  table[XCB_DESTROY_NOTIFY] = dispatch<xcb_destroy_notify_event_t, &xcb_destroy_notify_event_t::window, on_destroy>;
  table[XCB_REPARENT_NOTIFY] = dispatch<xcb_reparent_notify_event_t, &xcb_reparent_notify_event_t::window, on_reparent>;
  table[XCB_MAP_NOTIFY] = dispatch<xcb_map_notify_event_t, &xcb_map_notify_event_t::window, on_map>;
  table[XCB_FOCUS_IN] = dispatch<xcb_focus_in_event_t, &xcb_focus_in_event_t::event, on_focus>;
  table[XCB_FOCUS_OUT] = table[XCB_FOCUS_IN];
  table[XCB_MAPPING_NOTIFY] = dispatch_unaddressed<xcb_mapping_notify_event_t, on_mapping>;
  table[XCB_PROPERTY_NOTIFY] = dispatch_unaddressed<xcb_property_notify_event_t, on_root_property>;
  return table;
}();

void handle(xcb_generic_event_t* event) {
  uint8_t type = type_of(*event);
  if (type < kHandlers.size() && kHandlers[type] != nullptr) kHandlers[type](*event);
  std::free(event);
}

// The next event, read from the server if need be, without blocking.
xcb_generic_event_t* poll_event() {
  if (xcb_generic_event_t* peeked = take_peeked()) return peeked;
  return xcb_poll_for_event(connection.x);
}

// With other descriptors watched, one of them may end the wait instead of an event.
xcb_generic_event_t* wait_for_event() {
  if (!watching_descriptors()) {
    xcb_generic_event_t* event = xcb_wait_for_event(connection.x);
    if (event == nullptr) display_connection_lost();
    return event;
  }
  if (xcb_generic_event_t* event = poll_event()) return event;  // read meanwhile, as by a reply
  wait_on_descriptors(xcb_get_file_descriptor(connection.x));
  return poll_event();
}

void wait_events() {
  xcb_generic_event_t* event = poll_event();
  if (event == nullptr) {
    if (xcb_flush(connection.x) <= 0) display_connection_lost();
    look_for_bus_once();
    event = wait_for_event();
  }
  for (; event != nullptr; event = poll_event()) handle(event);
  if (xcb_connection_has_error(connection.x)) display_connection_lost();
}

constexpr Display kX11Display{create_window,   destroy_window,  show_window, place_window, set_window_text,
                              activate_window, capture_pointer, fill_rect,   draw_text,    text_extent,
                              read_pixel,      screen_size,     wait_events};

// A list in the setup that ends past the setup's own length.
bool runs_past(const uint8_t* list_end, const uint8_t* setup_end) { return list_end > setup_end; }

// Every count in the setup, walked against its length before any iterator
// reads by them; the keycodes bound the keyboard mapping asked for later.
bool setup_adds_up(const xcb_setup_t* setup) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(setup);
  const uint8_t* end = bytes + kSetupPrefixBytes + size_t{setup->length} * 4;
  const uint8_t* at = bytes + sizeof(xcb_setup_t);
  if (runs_past(at, end)) return false;
  at += (size_t{setup->vendor_len} + 3) / 4 * 4 + size_t{setup->pixmap_formats_len} * sizeof(xcb_format_t);
  for (unsigned screen = 0; screen < setup->roots_len; ++screen) {
    if (runs_past(at + sizeof(xcb_screen_t), end)) return false;
    unsigned depths = reinterpret_cast<const xcb_screen_t*>(at)->allowed_depths_len;
    at += sizeof(xcb_screen_t);
    for (unsigned depth = 0; depth < depths; ++depth) {
      if (runs_past(at + sizeof(xcb_depth_t), end)) return false;
      at += sizeof(xcb_depth_t) +
            size_t{reinterpret_cast<const xcb_depth_t*>(at)->visuals_len} * sizeof(xcb_visualtype_t);
      if (runs_past(at, end)) return false;
    }
  }
  return setup->min_keycode >= 8 && setup->min_keycode <= setup->max_keycode;
}

// A TrueColor visual whose channels have no bits cannot show a colour.
bool visual_adds_up(const xcb_visualtype_t& visual) {
  if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR) return true;
  return visual.red_mask != 0 && visual.green_mask != 0 && visual.blue_mask != 0;
}

xcb_screen_t* screen_numbered(const xcb_setup_t* setup, int number) {
  int index = 0;
  for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen))
    if (index++ == number) return screen.data;
  return nullptr;
}

xcb_visualtype_t* visual_of(const xcb_screen_t* screen) {
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0; xcb_depth_next(&depth))
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
         xcb_visualtype_next(&visual))
      if (visual.data->visual_id == screen->root_visual) return visual.data;
  return nullptr;
}

// The reason of a server that refused the connection, as one printable line.
std::string refusal_reason(int file) {
  char text[512];
  ssize_t length = pread(file, text, sizeof text, 0);
  std::string reason;
  for (ssize_t i = 0; i < length; ++i) reason += std::isprint(static_cast<unsigned char>(text[i])) ? text[i] : ' ';
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  return reason;
}

// libxcb writes a refusing server's reason straight to descriptor 2, without
// our name; it is caught in a file of its own and said as one of our lines.
// Without descriptors to spare for that, no connection could be made either.
xcb_connection_t* connect_saying_refusals(int* screen_number) {
  int error_stream = dup(STDERR_FILENO);
  int caught = memfd_create("x-refusal", MFD_CLOEXEC);
  if (error_stream < 0 || caught < 0 || dup2(caught, STDERR_FILENO) < 0) {
    if (error_stream >= 0) close(error_stream);
    if (caught >= 0) close(caught);
    return xcb_connect(nullptr, screen_number);
  }
  xcb_connection_t* x = xcb_connect(nullptr, screen_number);
  dup2(error_stream, STDERR_FILENO);
  close(error_stream);
  std::string reason = refusal_reason(caught);
  close(caught);
  if (!reason.empty())
    std::fprintf(stderr, "%s: the X server refused the connection: %s\n", program_invocation_short_name,
                 reason.c_str());
  return x;
}

}  // namespace

// Only the connection setup is waited for here; the first window sends the rest.
const Display* open_x11_display() {
  int screen_number = 0;
  xcb_connection_t* x = connect_saying_refusals(&screen_number);
  const xcb_setup_t* setup = xcb_connection_has_error(x) ? nullptr : xcb_get_setup(x);
  if (setup && !setup_adds_up(setup)) display_connection_lost();
  xcb_screen_t* screen = setup ? screen_numbered(setup, screen_number) : nullptr;
  xcb_visualtype_t* visual = screen ? visual_of(screen) : nullptr;
  if (visual && !visual_adds_up(*visual)) display_connection_lost();
  if (visual == nullptr) {
    xcb_disconnect(x);
    return nullptr;
  }
  connection.x = x;
  connection.screen = screen;
  connection.visual = visual;
  return &kX11Display;
}
