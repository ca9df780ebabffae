// Raw input: what a backend saw the user do (queued through driver.h), kept
// until the message loop takes it and turns it into mouse and keyboard messages.
#pragma once

#include <windows.h>

// Turns the oldest raw input into a message, deciding its target only now,
// as the capture and focus stand at that moment. False when none is left.
bool next_input_message(MSG* message);
// Leaves keyboard input queued, in its order, until let go: as a Win32 loop
// that takes only mouse messages does.
void hold_keyboard_input(bool hold);
// Whether there is input that next_input_message would take.
bool input_waiting();
bool shift_held();
// Where and when the latest input happened, stamped on posted messages.
POINT last_input_position();
DWORD last_input_time();
