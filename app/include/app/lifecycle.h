// The program's life: the command line, the configuration, the main window
// and the orderly end.
#pragma once

#include "app/program_constants.h"

// `command_line` is WinMain's: after the program's name.
[[noreturn]] void run_program(const ProgramConstants& program, const char* command_line);
