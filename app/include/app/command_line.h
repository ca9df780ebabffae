// The command line: `--help` and `--version` are answered on standard output
// before anything else; every other command line is ignored.
#pragma once

#include "app/program_constants.h"

// Prints the help or the version and ends the program when `command_line`
// asks for one, with status 0, or 1 when the answer could not be written;
// returns otherwise.
void answer_help_or_version(const ProgramConstants& program, const char* command_line);
