// The end of a process that has run out of memory.
#pragma once

// "<program>: out of memory" on standard error and status 1. The process's
// new handler, so that no allocation that fails ends in an abort.
[[noreturn]] void end_out_of_memory();
