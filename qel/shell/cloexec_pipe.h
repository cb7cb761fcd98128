#pragma once
// A pipe whose two ends a started program does not inherit. Linux creates both ends that
// way in one call; macOS has no pipe2, so there the flag is set right after pipe().
// Thread safety: safe.

namespace qel {

// Fills fds with the read end [0] and the write end [1]. Throws std::system_error.
void open_cloexec_pipe(int fds[2]);

}  // namespace qel
