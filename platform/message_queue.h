// The thread's message queue as the rest of the stand-in sees it: posted
// messages, and the raw input that becomes messages when it is taken.
#pragma once

#include <windows.h>

void post_message(const MSG& message);

// Turns the oldest raw input into a message, deciding its target only now,
// as the capture and focus stand at that moment. False when none is left.
bool next_input_message(MSG* message);
bool shift_held();
// Where and when the latest input happened, stamped on posted messages.
POINT last_input_position();
DWORD last_input_time();
