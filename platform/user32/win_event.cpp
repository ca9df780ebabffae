// NotifyWinEvent: the events go to the sink that the accessibility bridge registered, if any.
#include "win_event.h"

namespace {

WinEventSink registered_sink = nullptr;

}  // namespace

void set_win_event_sink(WinEventSink sink) { registered_sink = sink; }

void WINAPI NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child) {
  if (registered_sink) registered_sink(event, window, object, child);
}
