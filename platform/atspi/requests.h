// The answers to the bus's method calls, from user32's records at the time
// of asking: every call is checked against the object, the interface and the
// argument signature before anything of it is read.
#pragma once

#include "message.h"

namespace atspi {

// The reply or error for `call`, or null when the caller wants none.
DBusMessage* answer(DBusMessage* call);

}  // namespace atspi
