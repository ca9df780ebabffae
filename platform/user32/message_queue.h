// The thread's message queue as the rest of the stand-in sees it: posted messages.
#pragma once

#include <windows.h>

void post_message(const MSG& message);
