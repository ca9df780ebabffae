// The command line: `--help` and `--version` are answered on standard output
// before the script runs or a display is opened; every other one is ignored.
#include "app/command_line.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "services/fatal_exit.h"

namespace {

// A program is called as its configuration file is, without ".lua".
std::string program_name(const ProgramConstants& program) {
  std::string_view file = program.config_file;
  return std::string(file.substr(0, file.rfind('.')));
}

void print_help(const ProgramConstants& program) {
  std::string name = program_name(program);
  const char* window = program.has_background ? "whose client area is `width` x `height` pixels in the colour\n"
                                                "`background = {r = R, g = G, b = B}`"
                                              : "whose client area is `width` x `height` pixels";
  std::printf(
      "Usage: %s [--help | --version]\n"
      "\n"
      "Runs the Lua script %s from the working directory and shows one window\n"
      "%s, as the script sets them.\n"
      "Closing the window ends the program with status 0; a configuration problem\n"
      "shows an error and ends it with status 1.\n"
      "\n"
      "  --help     print this help and exit\n"
      "  --version  print the version and exit\n"
      "\n"
      "The manual page %s(1) says more.\n",
      name.c_str(), program.config_file, window, name.c_str());
}

// A GUI program starts without a console: the answer goes to the console of
// the prompt it was typed at, unless standard output already leads somewhere
// (a pipe or a file), which stays as it is.
void reach_parent_console() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr && output != INVALID_HANDLE_VALUE && GetFileType(output) != FILE_TYPE_UNKNOWN) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) std::freopen("CONOUT$", "w", stdout);
}

}  // namespace

void answer_help_or_version(const ProgramConstants& program, const char* command_line) {
  std::string_view request = command_line;
  if (request != "--version" && request != "--help") return;
  reach_parent_console();
  if (request == "--version")
    std::printf("%s %s\n", program_name(program).c_str(), PROGRAM_VERSION);
  else
    print_help(program);
  end_program(0);
}
