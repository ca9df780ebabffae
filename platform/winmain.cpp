// The process entry point: hands over to the program's WinMain, as a Windows
// GUI program starts. The command line is not passed on: the programs take none.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

int main() {
  char no_arguments[] = "";
  return WinMain(GetModuleHandleA(nullptr), nullptr, no_arguments, SW_SHOWDEFAULT);
}
