// kernel32: the thread, the process, the module, the standard handles, the
// console and the exit.
#include <fcntl.h>
#include <sys/stat.h>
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

// The standard handles stand for descriptors 0, 1 and 2; one that is not open
// is a handle the process does not have (NULL).
HANDLE WINAPI GetStdHandle(DWORD which) {
  static int descriptors[] = {0, 1, 2};
  static const uintptr_t handles[] = {allocate_handle(ObjectKind::file, &descriptors[0]),
                                      allocate_handle(ObjectKind::file, &descriptors[1]),
                                      allocate_handle(ObjectKind::file, &descriptors[2])};
  const DWORD index = STD_INPUT_HANDLE - which;  // -10, -11, -12 give 0, 1, 2
  if (index > 2) return INVALID_HANDLE_VALUE;
  if (fcntl(descriptors[index], F_GETFD) == -1) return nullptr;
  return handle_cast<HANDLE>(handles[index]);
}

DWORD WINAPI GetFileType(HANDLE handle) {
  const int* descriptor = lookup<int>(handle, ObjectKind::file);
  struct stat status;
  if (descriptor == nullptr || fstat(*descriptor, &status) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_DISK;
}

// A process here always has its parent's streams, as one whose console is
// already attached has; Win32 refuses a second attachment with FALSE.
BOOL WINAPI AttachConsole(DWORD) { return FALSE; }
