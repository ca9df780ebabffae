// The program's life: start-up, the fatal-error exit and the orderly end.
#pragma once

#include <windows.h>

// What tells the two programs apart.
struct Deliverable {
  const char* config_file;
  const char* window_title;
  bool has_background;
};

// `command_line` is WinMain's: after the program's name.
[[noreturn]] void run_program(const Deliverable& deliverable, const char* command_line);

// Shows `text` in the "Error" box, then ends the program with status 1.
[[noreturn]] void fail_with_message(const char* text);

// Destroys every window of the window services and ends the process.
[[noreturn]] void end_program(UINT exit_status);

int show_message_box(const char* title, const char* text);
