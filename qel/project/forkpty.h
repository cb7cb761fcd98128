#pragma once
// forkpty(3): declared in <pty.h> and found in libutil on Linux, declared in <util.h> and
// part of the C library on macOS.
// Thread safety: not applicable (a declaration).

#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif
