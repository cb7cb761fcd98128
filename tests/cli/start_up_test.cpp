// What the tool loads when it starts: every `projects <name>` pays for it before the
// script runs.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "qel/shell/process.h"
#include "tests/support/cli_fixture.h"

namespace {

const std::set<std::string> kCLibraries = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"};

// The shared libraries the program file names, as the dynamic loader will load them.
std::set<std::string> needed_libraries(const std::string& program) {
  auto r = qel::run_process({.argv = {"readelf", "--dynamic", program}, .capture_stdout = true});
  EXPECT_EQ(r.status, 0);
  std::set<std::string> names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    auto open = line.find('['), close = line.find(']');
    if (open != std::string::npos && close != std::string::npos) names.insert(line.substr(open + 1, close - open - 1));
  }
  return names;
}

// The tool carries its C++ runtime and C++ libraries inside: a shared C++ library would
// bring a second runtime along. Nothing else is loaded at start either, so a link of the
// download or archive code into the tool shows up here first. On Linux the tool is fully
// static; at most the C libraries may be named.
TEST(StartUp, LoadsTheCLibrariesOnly) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a sanitized tool loads the sanitizer runtimes as shared libraries";
#endif
  if (!qel::find_program("readelf")) GTEST_SKIP() << "readelf is missing";
  auto needed = needed_libraries(cli_test::Fixture::built_tool().string());
  for (const auto& name : needed) EXPECT_TRUE(kCLibraries.count(name)) << name << " is loaded at every start";
}

// What the running tool has mapped while it waits for a script, whatever the program file
// says: no shared library but the C libraries.
TEST(StartUp, MapsNoOtherSharedLibraryWhileARunWaits) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a sanitized tool loads the sanitizer runtimes as shared libraries";
#endif
  auto r = cli_test::Fixture().script("maps.sh", "cat /proc/$PPID/maps\n").args({"maps"}).run();
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  size_t mappings = 0;
  for (std::string line; std::getline(lines, line); ++mappings) {
    auto slash = line.rfind('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    EXPECT_TRUE(kCLibraries.count(line.substr(slash + 1))) << line;
  }
  EXPECT_GT(mappings, 0u);
}

}  // namespace
