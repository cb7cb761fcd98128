/*
 * SpawnError's message (program, then the errno's text) and its shell status: 127 for ENOENT, 126
 * for any other code.
 */
#include "qel/shell/process.h"

#include <cerrno>
#include <cstring>

namespace qel {

SpawnError::SpawnError(std::string program, int code)
    : Error(program + ": " + std::strerror(code)), program_(std::move(program)), code_(code) {}

int SpawnError::shell_status() const { return code_ == ENOENT ? 127 : 126; }

}  // namespace qel
