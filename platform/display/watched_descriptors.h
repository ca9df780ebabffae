// Descriptors that the display's wait watches beside its own connection, such
// as an accessibility bus's socket: one wait serves both, so that every loop
// that waits through GetMessageA serves them too.
#pragma once

// Called from the display's wait with what poll saw on the descriptor; it may
// watch or stop watching descriptors, this one too.
using DescriptorReady = void (*)(int descriptor, short seen);

// Watches `descriptor` for poll's `events` (POLLIN, POLLOUT) from now on,
// replacing what was watched on it before; 0 stops watching it.
void watch_descriptor(int descriptor, short events, DescriptorReady ready);
bool watching_descriptors();

// For the backends: blocks until `own` or a watched descriptor is ready and
// hands each watched one that is to its callback.
void wait_on_descriptors(int own);
