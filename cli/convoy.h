#pragma once
// The call into `convoy`, the separate tool that runs one command line on many machines:
// how it is found and the argument vector of `push`.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/self_path.h"
#include "qel/shell/platform.h"

namespace cli {

// What every machine runs for `push`.
inline constexpr std::string_view PUSH_REMOTE_COMMAND = "git pull && projects reinstall";

// The argument vector that starts convoy: CONVOY_BIN, else CONVOY_CLI, as one program path
// (never split into words); else the checkout ../convoy/convoy beside `cwd`, then
// ../../convoy/convoy beside the tool's folder; else `convoy` on the search path. A checkout
// file runs directly where it may be executed (never on Windows), otherwise through the
// Python 3 interpreter. Nothing where none is found.
std::optional<std::vector<std::string>> _find_convoy_command(
    qel::Platform platform = qel::host_platform(),
    const std::filesystem::path& cwd = std::filesystem::current_path(),
    const std::filesystem::path& own_folder = own_program_folder());

// `convoy exec [machines… --] "<remote command>"`.
std::vector<std::string> _push_command(std::vector<std::string> convoy, const std::vector<std::string>& machines);

}  // namespace cli
