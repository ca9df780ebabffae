// Window classes: the records behind RegisterClassA, and the stand-in's own
// classes registered on their first use.
#pragma once

#include <windows.h>

#include <string>

struct WindowClass {
  std::string name;
  WNDCLASSA fields;
  int window_count = 0;
};

WindowClass* find_class(const char* name);
// Registers one of the stand-in's own classes (dialog, button, static, menu)
// on its first use.
void register_system_class(const char* name, WNDPROC procedure);
