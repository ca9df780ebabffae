// box_text: prints the sentence of the open "Error" box, found through Win32
// as another program on the same desktop finds it, for the tests where X
// cannot tell (under Wine the box's text is pixels only). Status 1 when no
// such box is open.
#include <windows.h>

#include <cstdio>

namespace {

// A message box's sentence is its STATIC control with the ID 0xFFFF.
constexpr int kBoxTextId = 0xFFFF;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HWND box = FindWindowA("#32770", "Error");
  HWND text = box != nullptr ? GetDlgItem(box, kBoxTextId) : nullptr;
  char sentence[256];
  if (text == nullptr || GetWindowTextA(text, sentence, sizeof sentence) == 0) return 1;
  std::printf("%s\n", sentence);
  std::fflush(stdout);
  return 0;
}
