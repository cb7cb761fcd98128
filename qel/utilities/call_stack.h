#pragma once
// The calling thread's stack as text, for reports of errors.

#include <string>
#include <vector>

namespace qel::utilities {

// One entry per level, outermost call first, without call_stack itself and the `skip`
// levels below it. An entry names the function where the program's symbol table has it,
// and the module with the offset inside it.
std::vector<std::string> call_stack(int skip = 0);

}  // namespace qel::utilities
