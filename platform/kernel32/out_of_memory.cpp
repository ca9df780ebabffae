// The end of a process that has run out of memory: one line, no abort.
#include "out_of_memory.h"

#include <errno.h>
#include <windows.h>

#include <cstdio>

void end_out_of_memory() {
  std::fprintf(stderr, "%s: out of memory\n", program_invocation_short_name);
  ExitProcess(1);
}
