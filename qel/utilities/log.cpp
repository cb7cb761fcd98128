/*
 * Defines the utilities module's log entry, which only throws qel::Error.
 */
#include "qel/utilities/log.h"

#include "qel/error.h"

#include <stdexcept>

namespace qel::utilities {

void log() { throw Error("log is not implemented"); }

}  // namespace qel::utilities
