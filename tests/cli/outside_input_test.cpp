// Files, names and words from outside as the built tool meets them: whatever stands at a
// settings path the run ends at once in little memory, a planted link is never written
// through, output that cannot be written is a failure, and nothing reaches the terminal
// raw.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/qel/temp_folder.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using cli_test::read_file;
using cli_test::write_file;

namespace {

constexpr const char* kNoVcs = "No VCS configured. Add git_host/git_root (or hg_host/hg_root) to settings.\n";
// The end of what `list` says where the settings name no projects folder.
std::string no_dir(const fs::path& settings) {
  return "Error: 'dir' is not set in " + settings.string() + ". Run 'projects gui' to set up, or add it to that file.\n";
}
constexpr size_t kPeakBytes = 50u << 20;

// Runs the tool under GNU time, which leaves the tool's peak resident size in `record`.
std::function<std::vector<std::string>(std::vector<std::string>)> measured(const fs::path& record) {
  return [record](std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/bin/time", "-q", "-f", "%M", "-o", record.string()});
    return argv;
  };
}

size_t peak_bytes(const fs::path& record) { return std::stoul(read_file(record)) * 1024; }

// What can stand at a path instead of a settings file; `make` puts it at `path`, using
// `elsewhere` for anything that must not lie in the fixture's tree.
struct Planted {
  const char* name;
  std::function<void(const fs::path& path, const fs::path& elsewhere)> make;
  const char* reason;
};

const Planted kPlanted[] = {
    {"Fifo", [](const fs::path& path, const fs::path&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
     "not a regular file"},
    {"LinkToDevZero", [](const fs::path& path, const fs::path&) { fs::create_symlink("/dev/zero", path); },
     "not a regular file"},
    {"LinkToDevUrandom", [](const fs::path& path, const fs::path&) { fs::create_symlink("/dev/urandom", path); },
     "not a regular file"},
    {"Folder", [](const fs::path& path, const fs::path&) { fs::create_directories(path); }, "not a regular file"},
    // One scalar of 100 MB, its file linked in (the fixture does not read links).
    {"HugeScalar",
     [](const fs::path& path, const fs::path& elsewhere) {
       const fs::path big = elsewhere / "big.yml";
       write_file(big, "dir: ");
       fs::resize_file(big, 100u << 20);
       fs::create_symlink(big, path);
     },
     "larger than 1 MiB"},
};

TEST(OutsideInput, WhateverStandsAtTheSettingsPathTheCommandGoesOnWithoutIt) {
  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    qel_test::TempFolder elsewhere;
    Fixture f;
    const fs::path file = f.home() / ".config/projects/projects.yml";
    fs::create_directories(file.parent_path());
    planted.make(file, elsewhere.path());
    const std::string warning = "Warning: ignoring " + file.string() + ": " + planted.reason + "\n";

    const fs::path record = elsewhere / "peak";
    auto list = f.args({"list"}).wrap(measured(record)).run();
    EXPECT_TRUE(list.out.ends_with(no_dir(file))) << list.out;
    EXPECT_EQ(list.err, warning);
    EXPECT_EQ(list.status, 1);
    EXPECT_LT(peak_bytes(record), kPeakBytes);

    auto clone = f.args({"clone", "x"}).run();
    EXPECT_EQ(clone.out, kNoVcs);
    EXPECT_EQ(clone.err, warning);
    EXPECT_EQ(clone.status, 1);
    EXPECT_LT(peak_bytes(record), kPeakBytes);
  }
}

TEST(OutsideInput, WhateverStandsAtTheHelpFileTheHelpScreenGoesOnWithoutIt) {
  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.name);
    qel_test::TempFolder elsewhere;
    Fixture f;
    // Outside the fixture's tree, which the fixture reads back after every run.
    const fs::path tool = elsewhere / "tool/velmora-projects";
    fs::create_directories(tool.parent_path());
    fs::copy_file(Fixture::built_tool(), tool);
    planted.make(tool.parent_path() / "projects", elsewhere.path());

    const fs::path record = elsewhere / "peak";
    auto r = f.tool(tool).args({"--help"}).wrap(measured(record)).run();
    // A file of many megabytes is read only as far as a help comment can stand.
    const bool refused = std::string(planted.reason) == "not a regular file";
    EXPECT_EQ(r.err, refused ? "Warning: ignoring " + (tool.parent_path() / "projects").string() + ": " +
                                   planted.reason + "\n"
                             : "");
    EXPECT_TRUE(r.out.starts_with("Usage: ")) << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(peak_bytes(record), kPeakBytes);
  }
}

// A value is used exactly as written or not at all: a NUL or another control character
// changes what a host, path or token names.
TEST(OutsideInput, SettingsValuesWithControlCharactersAreRefused) {
  struct Case {
    std::string settings;
    std::vector<std::string> args;
    std::string out;
  };
  const std::string refused_host = "Invalid 'git_host' in settings: expected text, found a control character.\n";
  const std::vector<Case> cases{
      {"dir: /x\ngit_host: \"gh.local\\0evil\"\n", {"clone", "x"}, refused_host},
      {std::string("dir: /x\ngit_host: gh.local\0evil\n", 32), {"clone", "x"}, refused_host},
      {"dir: /x\ngit_host: \"gh\\e[31m\"\n", {"clone", "x"}, refused_host},
      {"dir: /x\ngit_host: \"gh\\x85\"\n", {"clone", "x"}, refused_host},
      {"dir: \"/code\\r\"\n", {"list"},
       "Invalid 'dir' in settings: expected text, found a control character.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Fixture f;
    write_file(f.home() / ".config/projects/projects.yml", c.settings);
    auto r = f.args(c.args).run();
    EXPECT_TRUE(r.out.ends_with(c.out)) << r.out;
    EXPECT_EQ(r.status, 1);
  }
}

TEST(OutsideInput, AKeySetTwiceIsSaidAndTheLastValueCounts) {
  Fixture f;
  const fs::path file = f.home() / ".config/projects/projects.yml";
  write_file(file, "dir: /first\nactive: a\ndir: /second\n");
  const std::string warning = "Warning: " + file.string() + ": 'dir' is set twice; the last value is used\n";
  auto list = f.args({"list"}).run();
  EXPECT_EQ(list.err, warning);
  EXPECT_TRUE(list.out.ends_with("ERROR: directory does not exist: /second\n")) << list.out;

  auto clone = f.args({"clone", "x"}).run();
  EXPECT_EQ(clone.err, warning);
  EXPECT_EQ(clone.out, kNoVcs);
}

TEST(OutsideInput, ALinkPlantedAtTheLastProjectFileIsReplacedNotWrittenThrough) {
  Fixture f;
  const fs::path victim = f.root() / "victim";
  write_file(victim, "precious\n");
  fs::permissions(victim, fs::perms(0644), fs::perm_options::replace);
  const fs::path last = f.home() / ".cache/projects/last";
  fs::create_directories(last.parent_path());
  fs::create_symlink(victim, last);

  // `list` records the folder it ran in, and ends with 1 here only because no settings exist.
  auto r = f.args({"list"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(victim), "precious\n");
  EXPECT_FALSE(fs::is_symlink(last));
  EXPECT_EQ(read_file(last), f.project().string());
  EXPECT_EQ(fs::status(last).permissions() & fs::perms::mask, fs::perms(0600));

  // A FIFO there is not waited on either.
  fs::remove(last);
  ASSERT_EQ(::mkfifo(last.c_str(), 0600), 0);
  EXPECT_EQ(f.args({"list"}).run().status, 1);
  EXPECT_EQ(read_file(last), f.project().string());
}

TEST(OutsideInput, OutputThatCannotBeWrittenFailsTheCommand) {
  const std::vector<std::vector<std::string>> commands{{"--help"}, {"list"}, {"completions", "bash"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    Fixture f;
    auto full = f.args(command)
                    .wrap([](std::vector<std::string> argv) {
                      argv.insert(argv.begin(), {"bash", "-c", "exec \"$@\" > /dev/full", "bash"});
                      return argv;
                    })
                    .run();
    EXPECT_EQ(full.status, 1);
    // The reason where the last flush still knows it.
    EXPECT_TRUE(full.err == "Error: cannot write to standard output\n" ||
                full.err == "Error: cannot write to standard output: No space left on device\n")
        << full.err;

    // A reader that went away wanted no more: nothing to say.
    auto closed = f.args(command)
                      .wrap([](std::vector<std::string> argv) {
                        argv.insert(argv.begin(), {"bash", "-c", "\"$@\" | true", "bash"});
                        return argv;
                      })
                      .run();
    EXPECT_EQ(closed.err, "");
  }
}

// Script names, help comments and typed words reach the terminal with control characters
// as '?' and broken UTF-8 as U+FFFD; rows line up by the columns their names take.
TEST(OutsideInput, TheTerminalSeesNoRawBytesAndRowsLineUpByWidth) {
  const std::string fffd = "\xef\xbf\xbd";
  Fixture f;
  f.script("bui\xff" "d.sh", "exit 0\n", "Builds\x1b[2J it")
      .script("note.sh", "exit 0\n", "caf\xe9 au lait")
      .script("構築.sh", "exit 0\n", "Builds in Japanese")
      .script("b\xc3\xa2tir.sh", "exit 0\n", "Builds in French");

  auto help = f.args({"--help"}).run();
  EXPECT_NE(help.out.find("  bui" + fffd + "d" + std::string(22 - 5, ' ') + " Builds?[2J it\n"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("  note" + std::string(22 - 4, ' ') + " caf" + fffd + " au lait\n"), std::string::npos);
  EXPECT_NE(help.out.find("  構築" + std::string(22 - 4, ' ') + " Builds in Japanese\n"), std::string::npos);
  EXPECT_NE(help.out.find("  b\xc3\xa2tir" + std::string(22 - 5, ' ') + " Builds in French\n"), std::string::npos);
  EXPECT_EQ(help.out.find('\xff'), std::string::npos);
  EXPECT_EQ(help.out.find('\x1b'), std::string::npos);

  auto suggestion = f.args({"buid"}).run();
  EXPECT_TRUE(suggestion.err.starts_with("Error: unknown command 'buid'. Did you mean 'bui" + fffd + "d'?\n"))
      << suggestion.err;
  auto typed = f.args({"bu\x1b]0;x\x07ild\xfe"}).run();
  EXPECT_TRUE(typed.err.starts_with("Error: unknown command 'bu?]0;x?ild" + fffd + "'.")) << typed.err;
  EXPECT_EQ(typed.status, 2);
}

}  // namespace
