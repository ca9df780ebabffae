// brevion: a window of the size that brevion.lua sets.
#include <windows.h>

#include "app/lifecycle.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  run_program({"brevion.lua", "Lua brevion Example", false}, command_line);
}
