// plenion: a window of the size and background colour that plenion.lua sets.
#include <windows.h>

#include "app/lifecycle.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  run_program({"plenion.lua", "Lua plenion Example", true}, command_line);
}
