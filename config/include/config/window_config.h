// The configuration reader: runs the program's Lua configuration script and
// turns the globals it leaves into the settings of the main window.
#pragma once

#include <cstdint>
#include <string_view>

struct lua_State;

struct WindowSettings {
  int32_t client_width = 0;
  int32_t client_height = 0;
  // The colour is read only with the background; otherwise it stays 0.
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
};

// Runs `file_name` (relative to the working directory) and returns what it set.
// The colour is read only `with_background`. Any problem ends the program
// through fail_with_message, so this returns only a complete record.
WindowSettings load_window_config(const char* file_name, bool with_background);

// The one conversion of a Lua number to a pixel count or colour component:
// narrowed to single precision, then rounded to the nearest integer, ties to
// even; anything outside the 32-bit range (infinities and NaN too) gives
// INT32_MIN.
int32_t to_pixel_count(double number);

// Whether a Lua string is a number as the scripts may write one: optional
// white space, sign, digits with an optional fraction (or a fraction alone), an
// optional exponent, optional white space, and nothing else. Lua 5.4 itself
// would also take hexadecimal, which we refuse.
bool is_number_text(std::string_view text);

// Pushes the global `name` (nil when unset) through an ordinary read, so a
// metatable on the globals is consulted (its errors propagate).
void push_global(lua_State* state, const char* name);

// The seam under load_window_config, for the tests and the fuzz target, which
// bring states of their own.
void open_config_libraries(lua_State* state);
// Runs the script and the reads on an open state; returns nullptr when
// `settings` is filled, else the fixed sentence that ends the program.
const char* read_config_script(lua_State* state, const char* file_name, bool with_background, WindowSettings* settings);
