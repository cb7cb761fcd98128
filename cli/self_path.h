#pragma once
// Where the running program itself lives, so that files installed beside it are found
// however the program was reached (a link on the search path, a relative path).

#include <filesystem>

namespace cli {

// The program's real file, links resolved; empty when the system cannot tell.
std::filesystem::path own_program_file();

// The folder holding that file; empty when the system cannot tell.
std::filesystem::path own_program_folder();

}  // namespace cli
