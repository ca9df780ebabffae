// The process entry point: hands over to the program's WinMain, as a Windows
// GUI program starts, with the command line after the program's name, once
// the accessibility bridge listens for a bus; and the end of a process that
// an exception escapes.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bridge.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

namespace {

// The words are joined by single spaces, unquoted: the programs compare the
// whole line and split none.
std::string command_line_after_name(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

// A closed standard stream would be the number of the next file opened, such
// as the X connection, and every line meant for it would go there instead.
void open_closed_standard_streams() {
  for (int stream = 0; stream <= 2; ++stream)
    if (fcntl(stream, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
}

void on_broken_pipe(int) {}

// A write into a closed pipe or socket fails with EPIPE instead of ending the
// process: a broken X link is then a lost connection, and the script sees an
// I/O error. A handler rather than SIG_IGN, so that programs the script starts
// get the default back when they exec.
void survive_broken_pipes() {
  struct sigaction action {};
  action.sa_handler = on_broken_pipe;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace

// An exception that nothing catches ends the program with one line of ours.
// This is the C++ runtime's own default handler, defined here instead of
// taken from the runtime, which is linked statically: the runtime's names
// the exception's type through a demangler of some 50 KB, all of it loaded
// into every run for a line that none should ever print.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  const char* what = nullptr;
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  if (what != nullptr)
    std::fprintf(stderr, "%s: ended by an exception: %s\n", program_invocation_short_name, what);
  else
    std::fprintf(stderr, "%s: ended by an exception\n", program_invocation_short_name);
  std::abort();
}
}  // namespace __gnu_cxx

int main(int argc, char** argv) {
  open_closed_standard_streams();
  survive_broken_pipes();
  install_accessibility_bridge();
  std::string command_line = command_line_after_name(argc, argv);
  return WinMain(GetModuleHandleA(nullptr), nullptr, command_line.data(), SW_SHOWDEFAULT);
}
