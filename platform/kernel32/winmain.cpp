// The process entry point: hands over to the program's WinMain, as a Windows
// GUI program starts, with the command line after the program's name.
#include <windows.h>

#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  std::string command_line = command_line_after_name(argc, argv);
  return WinMain(GetModuleHandleA(nullptr), nullptr, command_line.data(), SW_SHOWDEFAULT);
}
