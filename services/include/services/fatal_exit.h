// The program's exits: the message box over the program's windows, the
// fatal-error exit with status 1, the end for want of memory and the orderly end.
#pragma once

#include <windows.h>

// Shows `text` in a box with OK while the program's other windows are disabled.
int show_message_box(const char* title, const char* text);

// Shows `text` in the "Error" box, then ends the program with status 1.
[[noreturn]] void fail_with_message(const char* text);

// Ends the program for memory it cannot do without, as a failed operator new
// ends it: through the process's new handler, else with std::bad_alloc.
[[noreturn]] void fail_out_of_memory();

// Destroys every window of the window services and ends the process.
[[noreturn]] void end_program(UINT exit_status);
