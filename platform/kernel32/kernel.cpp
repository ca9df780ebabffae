// kernel32: the thread, the process, the module and the exit.
#include <sys/syscall.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>

#include "handles.h"

DWORD WINAPI GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  static int module;
  static uintptr_t handle = allocate_handle(ObjectKind::module, &module);
  return name == nullptr ? handle_cast<HMODULE>(handle) : nullptr;
}

// The C streams are flushed first, so that what the script printed reaches a
// pipe; nothing else runs on the way out.
void WINAPI ExitProcess(UINT exit_code) {
  std::fflush(nullptr);
  _exit(static_cast<int>(exit_code));
}
