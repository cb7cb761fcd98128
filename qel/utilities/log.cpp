#include "qel/utilities/log.h"

#include <stdexcept>

namespace qel::utilities {

void log() { throw std::logic_error("log is not implemented"); }

}  // namespace qel::utilities
