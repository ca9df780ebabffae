// The command line: `--help` (on Windows `/?` as well) and `--version` are
// answered on standard output before the script runs or a display is opened;
// every other one is ignored.
#include "app/command_line.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// `/?` is how Windows programs are asked for help, and their users have the
// zip's README.txt where a manual page would be.
#ifdef _WIN32
constexpr std::string_view kHelpRequests[] = {"--help", "/?"};
constexpr char kUsageOptions[] = "[--help | /? | --version]";
constexpr char kOptionList[] =
    "  --help, /?  print this help and exit\n"
    "  --version   print the version and exit\n";
std::string more_help(const std::string&) { return "README.txt, beside the program, says more."; }
#else
constexpr std::string_view kHelpRequests[] = {"--help"};
constexpr char kUsageOptions[] = "[--help | --version]";
constexpr char kOptionList[] =
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";
std::string more_help(const std::string& name) { return "The manual page " + name + "(1) says more."; }
#endif

bool asks_for_help(std::string_view request) {
  for (std::string_view help : kHelpRequests)
    if (request == help) return true;
  return false;
}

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
      "Usage: %s %s\n"
      "\n"
      "Runs the Lua script %s from the working directory and shows one window\n"
      "%s, as the script sets them.\n"
      "Closing the window ends the program with status 0; a configuration problem\n"
      "shows an error and ends it with status 1.\n"
      "\n"
      "%s"
      "\n"
      "Each option must stand alone; any other arguments are ignored.\n"
      "%s\n",
      name.c_str(), kUsageOptions, program.config_file, window, kOptionList, more_help(name).c_str());
}

// A GUI program starts without a console: the answer goes to the console of
// the prompt it was typed at, unless standard output already leads somewhere
// (a pipe or a file), which stays as it is. False when that console was
// attached but could not be opened: standard output is closed then.
bool reach_parent_console() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr && output != INVALID_HANDLE_VALUE && GetFileType(output) != FILE_TYPE_UNKNOWN) return true;
  return !AttachConsole(ATTACH_PARENT_PROCESS) || std::freopen("CONOUT$", "w", stdout) != nullptr;
}

[[noreturn]] void end_unanswered(const ProgramConstants& program) {
  const char* reason = std::strerror(errno);
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program_name(program).c_str(), reason);
  ExitProcess(1);
}

// Status 0 says that the answer was given, so a write that failed (a full
// disk, a closed pipe) ends with a line on standard error and status 1.
[[noreturn]] void end_after_answer(const ProgramConstants& program) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) ExitProcess(0);
  end_unanswered(program);
}

}  // namespace

void answer_help_or_version(const ProgramConstants& program, const char* command_line) {
  std::string_view request = command_line;
  bool help = asks_for_help(request);
  if (!help && request != "--version") return;
  if (!reach_parent_console()) end_unanswered(program);
  if (help)
    print_help(program);
  else
    std::printf("%s %s\n", program_name(program).c_str(), PROGRAM_VERSION);
  end_after_answer(program);
}
