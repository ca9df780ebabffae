// The accessibility events that user32 raises where Win32 raises WinEvents,
// handed to one sink registered by the module that bridges them to a screen
// reader; with none registered they go nowhere.
#pragma once

#include <windows.h>

// Called at once, inside the call that raised the event, so the records it
// reads are those the event speaks of. It must not change them.
using WinEventSink = void (*)(DWORD event, HWND window, LONG object, LONG child);
// Replaces the sink; null removes it.
void set_win_event_sink(WinEventSink sink);
