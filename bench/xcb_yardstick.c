// The start-up yardstick: plenion's framed window (its outer and client geometry, frame, caption
// and window-manager properties) as the least XCB program shows it, in 2.5 round trips to its first
// pixel: the connection's setup, the atoms, then one write that describes, maps and paints the
// window. Closed by WM_DELETE_WINDOW. Built with -DWITH_LUA, it first runs plenion.lua in a Lua 5.4
// state with plenion's libraries and takes the client's size and colour from it.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <xcb/xcb.h>
#ifdef WITH_LUA
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#endif

// The frame's layout as plenion draws it: a 3-pixel edge, a 19-pixel caption with an icon at its
// left and a close box at its right, and the title in "fixed", whose baseline lies 14 pixels down.
enum { kLeft = 100, kTop = 200, kFrame = 3, kCaption = 19, kTitleLeft = 25, kTitleBaseline = kFrame + 14 };
enum { kFace = 0xf0f0f0, kDarkShadow = 0x696969, kHighlight = 0xffffff, kCaptionColor = 0x005499 };
enum { kShadow = 0xa0a0a0, kButtonText = 0x000000 };
static const char kTitle[] = "Lua plenion Example";

struct settings {
  int width, height;
  uint32_t red, green, blue;
};

#ifdef WITH_LUA
static int integer_of(lua_State* state, int index) { return (int)luaL_checknumber(state, index); }

static uint32_t component(lua_State* state, const char* key) {
  lua_getfield(state, -1, key);
  int value = integer_of(state, -1);
  lua_pop(state, 1);
  return value < 0 ? 0 : value > 255 ? 255 : (uint32_t)value;
}

// The protected run: the script, then its globals.
static int run_script(lua_State* state) {
  struct settings* settings = lua_touserdata(state, 1);
  const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},        {LUA_COLIBNAME, luaopen_coroutine},
                                {LUA_IOLIBNAME, luaopen_io},      {LUA_OSLIBNAME, luaopen_os},
                                {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math}};
  for (size_t i = 0; i < sizeof libraries / sizeof *libraries; ++i) {
    luaL_requiref(state, libraries[i].name, libraries[i].func, 1);
    lua_pop(state, 1);
  }
  if (luaL_loadfilex(state, "plenion.lua", "t") != LUA_OK) return lua_error(state);
  lua_call(state, 0, 0);
  lua_getglobal(state, "width");
  settings->width = integer_of(state, -1);
  lua_getglobal(state, "height");
  settings->height = integer_of(state, -1);
  lua_getglobal(state, "background");
  luaL_checktype(state, -1, LUA_TTABLE);
  settings->red = component(state, "r");
  settings->green = component(state, "g");
  settings->blue = component(state, "b");
  return 0;
}

static struct settings read_settings(void) {
  struct settings settings;
  lua_State* state = luaL_newstate();
  if (state == NULL) exit(1);
  lua_pushcfunction(state, run_script);
  lua_pushlightuserdata(state, &settings);
  if (lua_pcall(state, 1, 0, 0) != LUA_OK || settings.width < 1 || settings.height < 1) {
    fputs("Error: Invalid configuration file!\n", stderr);
    exit(1);
  }
  lua_close(state);
  return settings;
}
#else
static struct settings read_settings(void) { return (struct settings){640, 480, 255, 0, 0}; }
#endif

enum { kProtocols, kDeleteWindow, kNetName, kNetPid, kUtf8, kMotifHints, kAtoms };
static const char* const kAtomNames[kAtoms] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME",
                                               "_NET_WM_PID",  "UTF8_STRING",      "_MOTIF_WM_HINTS"};

static xcb_connection_t* x;
static xcb_visualtype_t* visual;
static xcb_gcontext_t gc;
static xcb_window_t frame, client;
static uint16_t outer_width, outer_height, client_width, client_height;
static uint32_t client_pixel;

static xcb_visualtype_t* root_visual(const xcb_screen_t* screen) {
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth))
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) return v.data;
  return NULL;
}

// A channel of 0..255 scaled into the bits of a TrueColor mask.
static uint32_t channel(uint32_t value, uint32_t mask) {
  int shift = __builtin_ctz(mask);
  return (value * (mask >> shift) + 127) / 255 << shift;
}

static uint32_t pixel_of(uint32_t rgb) {
  return channel(rgb >> 16, visual->red_mask) | channel(rgb >> 8 & 0xff, visual->green_mask) |
         channel(rgb & 0xff, visual->blue_mask);
}

static void fill(xcb_drawable_t drawable, uint32_t rgb, uint32_t count, const xcb_rectangle_t* rectangles) {
  uint32_t pixel = pixel_of(rgb);
  xcb_change_gc(x, gc, XCB_GC_FOREGROUND, &pixel);
  xcb_poly_fill_rectangle(x, drawable, gc, count, rectangles);
}

#define FILL(drawable, rgb, ...)                                 \
  do {                                                           \
    const xcb_rectangle_t pieces[] = {__VA_ARGS__};              \
    fill(drawable, rgb, sizeof pieces / sizeof *pieces, pieces); \
  } while (0)

// One fill per colour: the face under all, the raised edge, the caption around the close box, the
// icon and the title, the close box's outline and its cross.
static void paint_frame(void) {
  int16_t w = (int16_t)outer_width, h = (int16_t)outer_height, right = (int16_t)(w - kFrame);
  int16_t box_x = (int16_t)(right - 18), box_y = kFrame + 2, cross_x = (int16_t)(box_x + 4), cross_y = box_y + 3;
  uint16_t caption_w = (uint16_t)(w - 2 * kFrame), edge_w = (uint16_t)(w - 2), edge_h = (uint16_t)(h - 2);
  FILL(frame, kFace, {0, 0, (uint16_t)w, (uint16_t)h});
  FILL(frame, kDarkShadow, {0, 0, (uint16_t)w, 1}, {0, (int16_t)(h - 1), (uint16_t)w, 1}, {0, 0, 1, (uint16_t)h},
       {(int16_t)(w - 1), 0, 1, (uint16_t)h});
  FILL(frame, kCaptionColor, {kFrame, kFrame, caption_w, 2}, {kFrame, box_y + 14, caption_w, 3},
       {kFrame, box_y, (uint16_t)(box_x - kFrame), 14}, {(int16_t)(box_x + 16), box_y, 2, 14});
  FILL(frame, kHighlight, {1, 1, edge_w, 1}, {1, (int16_t)(h - 2), edge_w, 1}, {1, 1, 1, edge_h},
       {(int16_t)(w - 2), 1, 1, edge_h}, {6, 6, 14, 3}, {6, 17, 14, 1}, {6, 6, 1, 12}, {19, 6, 1, 12});
  uint8_t title[2 + sizeof kTitle - 1] = {sizeof kTitle - 1, 0};  // one text item: its length, no delta
  memcpy(title + 2, kTitle, sizeof kTitle - 1);
  xcb_poly_text_8(x, frame, gc, kTitleLeft, kTitleBaseline, sizeof title, title);
  FILL(frame, kShadow, {box_x, box_y, 16, 1}, {box_x, box_y + 13, 16, 1}, {box_x, box_y, 1, 14},
       {(int16_t)(box_x + 15), box_y, 1, 14});
  xcb_rectangle_t cross[16];
  for (int16_t step = 0; step < 8; ++step) {
    cross[2 * step] = (xcb_rectangle_t){(int16_t)(cross_x + step), (int16_t)(cross_y + step), 2, 1};
    cross[2 * step + 1] = (xcb_rectangle_t){(int16_t)(cross_x + 6 - step), (int16_t)(cross_y + step), 2, 1};
  }
  fill(frame, kButtonText, 16, cross);
}

static void set_property(xcb_atom_t property, xcb_atom_t type, uint8_t format, uint32_t length, const void* data) {
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, frame, property, type, format, length, data);
}

// What a window manager reads, set before the map: titles, class, owner, protocols, a fixed size at
// the program's own place, input, and no decorations of its own.
static void describe(const xcb_atom_t* atoms) {
  set_property(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kTitle - 1, kTitle);
  set_property(atoms[kNetName], atoms[kUtf8], 8, sizeof kTitle - 1, kTitle);
  static const char kClass[] = "xcb_yardstick\0Yardstick";
  set_property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
  uint32_t pid = (uint32_t)getpid();
  set_property(atoms[kNetPid], XCB_ATOM_CARDINAL, 32, 1, &pid);
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0)
    set_property(XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, (uint32_t)strlen(host), host);
  set_property(atoms[kProtocols], XCB_ATOM_ATOM, 32, 1, &atoms[kDeleteWindow]);
  // USPosition, PPosition, PMinSize, PMaxSize and PWinGravity, the gravity static.
  uint32_t size_hints[18] = {0x235,       kLeft,        kTop,        outer_width, outer_height,
                             outer_width, outer_height, outer_width, outer_height};
  size_hints[17] = XCB_GRAVITY_STATIC;
  set_property(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, size_hints);
  uint32_t wm_hints[9] = {1, 1};  // InputHint: the window takes the focus
  set_property(XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wm_hints);
  uint32_t motif[5] = {2, 0, 0, 0, 0};  // the decorations field, none
  set_property(atoms[kMotifHints], atoms[kMotifHints], 32, 5, motif);
}

static xcb_window_t create_window(xcb_window_t parent, int16_t left, int16_t top, uint16_t width, uint16_t height) {
  xcb_window_t id = xcb_generate_id(x);
  // No background: the paint right behind the map covers it all.
  uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(x, XCB_COPY_FROM_PARENT, id, parent, left, top, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
  return id;
}

static void paint_client(int16_t left, int16_t top, uint16_t width, uint16_t height) {
  xcb_rectangle_t area = {left, top, width, height};
  xcb_change_gc(x, gc, XCB_GC_FOREGROUND, &client_pixel);
  xcb_poly_fill_rectangle(x, client, gc, 1, &area);
}

// Exposes that the map made are covered by the paint sent right behind it; later ones are painted.
static void on_expose(const xcb_expose_event_t* e, uint32_t sequence, uint32_t mapped_at) {
  if ((int32_t)(sequence - mapped_at) <= 0) return;
  if (e->window == frame)
    paint_frame();
  else
    paint_client((int16_t)e->x, (int16_t)e->y, e->width, e->height);
}

int main(void) {
  struct settings settings = read_settings();
  client_width = (uint16_t)settings.width;
  client_height = (uint16_t)settings.height;
  outer_width = (uint16_t)(client_width + 2 * kFrame);
  outer_height = (uint16_t)(client_height + 2 * kFrame + kCaption);

  int screen_number;
  x = xcb_connect(NULL, &screen_number);
  if (xcb_connection_has_error(x)) {
    fputs("Error: Cannot open display!\n", stderr);
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  xcb_screen_t* screen = screens.data;
  visual = root_visual(screen);
  if (visual == NULL || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return 1;

  frame = create_window(screen->root, kLeft, kTop, outer_width, outer_height);
  client = create_window(frame, kFrame, kFrame + kCaption, client_width, client_height);
  xcb_intern_atom_cookie_t requests[kAtoms];
  for (int i = 0; i < kAtoms; ++i) requests[i] = xcb_intern_atom(x, 0, (uint16_t)strlen(kAtomNames[i]), kAtomNames[i]);
  xcb_font_t font = xcb_generate_id(x);
  xcb_open_font(x, font, 5, "fixed");
  gc = xcb_generate_id(x);
  uint32_t gc_values[] = {font, 0};
  xcb_create_gc(x, gc, screen->root, XCB_GC_FONT | XCB_GC_GRAPHICS_EXPOSURES, gc_values);
  xcb_atom_t atoms[kAtoms];
  for (int i = 0; i < kAtoms; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x, requests[i], NULL);
    if (reply == NULL) return 1;
    atoms[i] = reply->atom;
    free(reply);
  }

  describe(atoms);
  xcb_map_window(x, client);
  uint32_t mapped_at = xcb_map_window(x, frame).sequence;
  paint_frame();
  client_pixel = pixel_of(settings.red << 16 | settings.green << 8 | settings.blue);
  paint_client(0, 0, client_width, client_height);
  xcb_flush(x);

  for (xcb_generic_event_t* event; (event = xcb_wait_for_event(x)) != NULL; free(event)) {
    uint8_t type = event->response_type & 0x7f;
    if (type == XCB_EXPOSE) {
      on_expose((const xcb_expose_event_t*)event, event->full_sequence, mapped_at);
    } else if (type == XCB_CLIENT_MESSAGE) {
      const xcb_client_message_event_t* message = (const xcb_client_message_event_t*)event;
      if (message->type == atoms[kProtocols] && message->data.data32[0] == atoms[kDeleteWindow]) {
        free(event);
        xcb_disconnect(x);
        return 0;
      }
    }
    xcb_flush(x);
  }
  return 1;
}
