#pragma once
// Windows hands a program one command line, not an argument vector: each program splits it
// again. These build that line so that the argument vector arrives as it was meant. Plain
// text functions, so every system can check them.
// Thread safety: safe (pure functions).

#include <string>
#include <string_view>
#include <vector>

namespace qel {

// One argument quoted by the rules the Microsoft C runtime uses to split a command line:
// quotes only where needed, a '"' escaped with a backslash, and the backslashes before a
// '"' (or before the closing quote) doubled.
std::string quote_windows_argument(std::string_view argument);

// The whole command line for argv, each argument quoted as above.
std::string windows_command_line(const std::vector<std::string>& argv);

// True for a batch script (".bat" or ".cmd", in any case), which only cmd.exe can run.
bool is_batch_script(std::string_view program);

// The command line on which `cmd` (the full path of cmd.exe) runs the batch script
// argv[0] with the arguments argv[1…]: "/d" (no AutoRun commands), "/e:on /v:off" (so
// "!x!" is never expanded), "/s /c" and the whole line in one pair of quotes. Every
// argument that holds more than letters, digits and #$*+-./:?@\_ is quoted, a '"' inside
// it doubled, so that cmd's own quote state stays in step and none of & | < > ^ ( ) acts;
// each '%' is followed by "%cd:~,%", an empty expansion that stops %NAME% from being
// expanded. A program that receives the arguments from the script (%*) splits them back by
// the C runtime's rules. Throws qel::Error for an argument with a line break or
// a NUL, which cmd cannot pass on.
std::string batch_command_line(std::string_view cmd, const std::vector<std::string>& argv);

}  // namespace qel
