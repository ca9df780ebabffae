// The program's exits: the message box over the program's windows, the
// fatal-error exit with status 1 and the orderly end.
#pragma once

#include <windows.h>

// Shows `text` in a box with OK while the program's other windows are disabled.
int show_message_box(const char* title, const char* text);

// Shows `text` in the "Error" box, then ends the program with status 1.
[[noreturn]] void fail_with_message(const char* text);

// Destroys every window of the window services and ends the process.
[[noreturn]] void end_program(UINT exit_status);
