// box_text: prints the sentence of the open "Error" box and, on a second
// line, its OK button's rectangle on the screen (left top right bottom),
// found through Win32 as another program on the same desktop finds them, for
// the tests where X cannot tell (under Wine the box is pixels only). Status 1
// when no such box is open.
#include <windows.h>

#include <cstdio>

namespace {

// A message box's sentence is its STATIC control with the ID 0xFFFF.
constexpr int kBoxTextId = 0xFFFF;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HWND box = FindWindowA("#32770", "Error");
  HWND text = box != nullptr ? GetDlgItem(box, kBoxTextId) : nullptr;
  HWND ok = box != nullptr ? GetDlgItem(box, IDOK) : nullptr;
  char sentence[256];
  RECT button{};
  if (text == nullptr || GetWindowTextA(text, sentence, sizeof sentence) == 0 || ok == nullptr ||
      !GetWindowRect(ok, &button))
    return 1;
  std::printf("%s\n%ld %ld %ld %ld\n", sentence, static_cast<long>(button.left), static_cast<long>(button.top),
              static_cast<long>(button.right), static_cast<long>(button.bottom));
  std::fflush(stdout);
  return 0;
}
