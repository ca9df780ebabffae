// Raw input: what a backend saw the user do, kept until the message loop
// takes it and turns it into mouse and keyboard messages.
#pragma once

#include <windows.h>

// Input from the backends. `window` is the window the backend saw it in;
// positions are screen coordinates; `time` is the backend's millisecond clock.
enum class PointerEvent { move, left_down, left_up, right_down, right_up };
void queue_pointer_input(HWND window, PointerEvent event, POINT screen, DWORD time);
struct KeyModifiers {
  bool alt;
  bool shift;
};
void queue_key_input(HWND window, UINT virtual_key, bool down, KeyModifiers modifiers, DWORD time);
// The window manager's close request, refused like input while the window is disabled.
void close_requested(HWND window);

// Turns the oldest raw input into a message, deciding its target only now,
// as the capture and focus stand at that moment. False when none is left.
bool next_input_message(MSG* message);
bool shift_held();
// Where and when the latest input happened, stamped on posted messages.
POINT last_input_position();
DWORD last_input_time();
