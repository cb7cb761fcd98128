#pragma once
// The program file (executable or shared library) that holds the library's code, found at
// run time: the library compiles in no path of the machine that built it.
// Thread safety: safe.

#include <filesystem>

namespace qel::utilities {

// Its absolute path; empty where the system cannot say.
std::filesystem::path module_file();

}  // namespace qel::utilities
