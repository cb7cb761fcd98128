#pragma once
// Programs placed where the tool looks for them rather than on PATH: a second copy of the
// built tool (for behaviour that depends on where its program file lives), and stand-ins in
// arbitrary folders that hand over to a recorder of the fixture.

#include <filesystem>
#include <string>

#include "qel/shell/shell_words.h"
#include "tests/support/cli_fixture.h"

namespace cli_test {

// Places the built tool at `path`: a hard link where the file system allows, else a copy.
inline std::filesystem::path place_tool(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::create_directories(path.parent_path());
  std::error_code ec;
  fs::create_hard_link(Fixture::built_tool(), path, ec);
  if (ec) fs::copy_file(Fixture::built_tool(), path);
  return path;
}

// An executable at `path` that runs the fixture's recorder `recorder` (which must exist)
// with its own arguments and environment, so that calls read back under that name.
inline void place_stand_in(Fixture& fixture, const std::filesystem::path& path, const std::string& recorder,
                           bool executable = true) {
  fixture.file(path, "#!/usr/bin/env bash\nexec " + qel::shell_quote((fixture.bin() / recorder).string()) + " \"$@\"\n",
               executable);
}

}  // namespace cli_test
