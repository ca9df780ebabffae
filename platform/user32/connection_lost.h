// The end of the program when the connection to the X server is gone.
#pragma once

// Prints "<program>: lost the connection to the X server" and ends with
// status 1, running no exit handlers: none of them may reach the lost
// connection again.
[[noreturn]] void display_connection_lost();
