// The thread's message queue as the rest of the stand-in sees it: posted messages.
#pragma once

#include <windows.h>

void post_message(const MSG& message);
// Whether GetMessageA would return at once: something posted, input taken
// from the display, or a window waiting for painting.
bool message_waiting();
