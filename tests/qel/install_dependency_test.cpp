/*
 * Checks how DevEnv installs one dependency from a map of installer tables, and how
 * InstallDependencies does so for each scanned import. pip3, the system package managers, sparkr
 * and gem are replaced by shell scripts in a temporary bin folder that becomes the only PATH
 * entry. Each script appends its argument vector to a calls file, which the tests read back to see
 * which commands ran and in what order. Printed text is captured, and each InstallDependency
 * result carries info, missing, custom and error texts.
 */
#include "qel/error.h"
#include "qel/project/dev_env.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "captured_stdout.h"
#include "scoped_process_state.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qel::DevEnv;
using qel::Platform;
using qel_test::read_text;
using qel_test::write_script;
using Calls = std::vector<std::string>;

namespace {

// The pip and custom tables are required. A pip value may be a name, a list, or a mapping from
// system name to names, and an empty string installs nothing. apt, brew, port, scoop and choco
// serve only their own system, and custom values are install notes.
const json kDeps = {
    {"pip",
     {{"alpha", "alpha-pkg"},
      {"multi", {"m1", "m2"}},
      {"persys", {{"Windows", "win-pkg"}, {"Darwin", {"mac-pkg"}}}},
      {"failing", "broken-pkg"},
      {"silent", "silent-pkg"},
      {"empty", ""}}},
    {"apt", {{"alpha", {"libalpha", "alpha-tools"}}, {"sysonly", "libsys"}}},
    {"brew", {{"alpha", "alpha-brew"}}},
    {"port", {{"alpha", "alpha-port"}}},
    {"scoop", {{"other", "other-scoop"}}},
    {"choco", {{"alpha", "alpha-choco"}}},
    {"custom", {{"custom_only", "Build it from source."}, {"failing", "See the wiki."}}},
};

// The longest name in any table is "custom_only" (11 characters).
std::string Header(const std::string& glyph, const std::string& name) {
  // Pads the name to 11 characters so every header has the same width; "alpha" gets 6 spaces.
  // Names must not be longer than 11 characters.
  return "--------------- [ " + glyph + " Installing " + name + std::string(11 - name.size(), ' ') +
         " ]---------------\n";
}

// Stand-ins for the installers and sparkr on a PATH of their own: each records its argument
// vector as one line (arguments separated by "|") and answers like the real program.
class Installers : public ::testing::Test {
 protected:
  Installers() {
    Recorder("pip3",
             "case \"$*\" in\n"
             "  *broken-pkg*) echo 'pip3 broke'; exit 1 ;;\n"
             "  *silent-pkg*) exit 2 ;;\n"
             "esac\n"
             "echo \"pip3 installed $*\"\n"
             "echo 'pip3 progress' >&2\n");
    for (const char* manager : {"apt", "brew", "port", "choco"})
      Recorder(manager, std::string("echo \"") + manager + " installed $*\"\necho '" + manager + " warning' >&2\n");
    // sparkr answers with fixed output and exit status 0, the case in which the tests expect a
    // glyph in the header.
    Recorder("sparkr", "printf '\\342\\226\\201\\342\\226\\204\\342\\226\\210\\r\\n'\n");
    Recorder("gem", "echo 'gem installed'\n");
  }
  void Recorder(const std::string& name, const std::string& answer) {
    // The script first appends its own name and each argument, each argument prefixed by "|", as
    // one line of the calls file. It then runs the given answer.
    write_script(bin / name, "{ printf '%s' '" + name + "'; for a in \"$@\"; do printf '|%s' \"$a\"; done; echo; } >> '" +
                                 calls_file.string() + "'\n" + answer);
  }
  Calls RecordedCalls() {
    Calls calls;
    std::istringstream lines(read_text(calls_file));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
  }

  qel_test::TempFolder root;
  fs::path bin = root / "bin";
  fs::path calls_file = root / "calls";
  qel_test::CapturedStdout printed;
  std::optional<qel_test::ScopedPath> only_recorders;
  // only=true makes the bin folder the whole PATH, so scoop and anything else not written here
  // cannot be started.
  void SetUp() override { only_recorders.emplace(bin, /*only=*/true); }
};

}  // namespace

TEST_F(Installers, EachTableThatNamesTheDependencyInstallsIt) {
  struct Case {
    std::string name;
    Platform platform;
    Calls calls;
    std::string info;
  } cases[] = {
      {"alpha", Platform::Linux,
       {"sparkr|1|50|100", "pip3|install|alpha-pkg", "apt|-y|install|libalpha|alpha-tools"},
       "pip3 installed install alpha-pkg\napt installed -y install libalpha alpha-tools\n"},
      {"alpha", Platform::MacOS,
       {"sparkr|1|50|100", "pip3|install|alpha-pkg", "brew|install|alpha-brew", "port|install|alpha-port"},
       "pip3 installed install alpha-pkg\nbrew installed install alpha-brew\nport installed install alpha-port\n"},
      // The scoop table exists but does not name alpha; no sparkr on Windows.
      {"alpha", Platform::Windows,
       {"pip3|install|alpha-pkg", "choco|install|alpha-choco"},
       "pip3 installed install alpha-pkg\nchoco installed install alpha-choco\n"},
      {"multi", Platform::Linux, {"sparkr|1|50|100", "pip3|install|m1|m2"}, "pip3 installed install m1 m2\n"},
      {"persys", Platform::Windows, {"pip3|install|win-pkg"}, "pip3 installed install win-pkg\n"},
      {"persys", Platform::MacOS, {"sparkr|1|50|100", "pip3|install|mac-pkg"}, "pip3 installed install mac-pkg\n"},
      {"persys", Platform::Linux, {"sparkr|1|50|100"}, ""},  // found, nothing to install here
      {"empty", Platform::Linux, {"sparkr|1|50|100"}, ""},
      {"sysonly", Platform::Linux, {"sparkr|1|50|100", "apt|-y|install|libsys"}, "apt installed -y install libsys\n"},
  };
  for (const auto& c : cases) {
    fs::remove(calls_file);
    // sparkr is called before any installer except on Windows, and the 0.5 passed here reaches it
    // as 50 out of 100.
    auto result = DevEnv::InstallDependency(c.name, kDeps, 0.5, c.platform);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RecordedCalls(), c.calls);
    EXPECT_EQ(result.info, c.info);
    EXPECT_EQ(result.missing, std::nullopt);
    EXPECT_EQ(result.custom, std::nullopt);
    EXPECT_EQ(result.error, std::nullopt);
    std::string output = printed.Take();
    // Only the start of the printed text is checked: the header, which has a glyph except on
    // Windows, where sparkr is not called.
    EXPECT_EQ(output.rfind(Header(c.platform == Platform::Windows ? "" : "\u2584", c.name), 0), 0u) << output;
  }
}

TEST_F(Installers, ManagersErrorsGoToStandardOutput) {
  DevEnv::InstallDependency("sysonly", kDeps, 1.0, Platform::Linux);
  // A manager's standard error is printed right after the header, while its standard output goes
  // to info instead.
  EXPECT_EQ(printed.Take(), Header("\u2584", "sysonly") + "apt warning\n");
}

TEST_F(Installers, CustomNotesAndMissingInstallers) {
  auto custom = DevEnv::InstallDependency("custom_only", kDeps, 0.5, Platform::Linux);
  // A custom note is reported even when no installer table names the dependency. Such a dependency
  // is not counted as missing.
  EXPECT_EQ(custom.custom, "[custom_only] (may) require a custom installation!\nInstall Notes : Build it from source.\n");
  EXPECT_EQ(custom.missing, std::nullopt);

  auto missing = DevEnv::InstallDependency("zeta", kDeps, 0.5, Platform::Linux);
  ASSERT_TRUE(missing.missing);
  // A name in no table gets this warning and no custom text.
  EXPECT_EQ(*missing.missing, "[WARNING] There is no installer for zeta. Please add it to one of the installer tables.");
  EXPECT_EQ(missing.custom, std::nullopt);

  // Only the managers of the system at hand count.
  EXPECT_TRUE(DevEnv::InstallDependency("sysonly", kDeps, 0.5, Platform::MacOS).missing);
}

TEST_F(Installers, AFailedInstallerBecomesTheErrorAndTheRestGoesOn) {
  auto failed = DevEnv::InstallDependency("failing", kDeps, 0.5, Platform::Linux);
  // A failing installer's output becomes the error text, and the dependency's custom note is still
  // reported.
  EXPECT_EQ(failed.error, "Exception :\n\npip3 broke\n");
  EXPECT_EQ(failed.info, "") << "a failed installer's output is the error, not information";
  EXPECT_EQ(failed.custom, "[failing] (may) require a custom installation!\nInstall Notes : See the wiki.\n");

  auto silent = DevEnv::InstallDependency("silent", kDeps, 0.5, Platform::Linux);
  // When the failing installer printed nothing, the error names the command, its arguments and the
  // exit status.
  EXPECT_EQ(silent.error, "Exception :\n\npip3 install silent-pkg ended with exit status 2");

  // No scoop on this PATH.
  auto unstartable = DevEnv::InstallDependency("other", kDeps, 0.5, Platform::Windows);
  ASSERT_TRUE(unstartable.error);
  // For a program that cannot be started, the error begins with the program's name and a colon,
  // followed by the system's message.
  EXPECT_EQ(unstartable.error->rfind("Exception :\n\nscoop: ", 0), 0u) << *unstartable.error;
}

TEST_F(Installers, WithoutSparkrGemIsAskedToInstallIt) {
  // Without sparkr, gem is asked to install it before the installers run, and the header then has
  // no glyph.
  fs::remove(bin / "sparkr");
  DevEnv::InstallDependency("sysonly", kDeps, 0.5, Platform::Linux);
  EXPECT_EQ(RecordedCalls(), (Calls{"gem|install|sparkr", "apt|-y|install|libsys"}));
  EXPECT_EQ(printed.Take().rfind(Header("", "sysonly"), 0), 0u);

  // A sparkr that exits with status 1 leads to the same gem call.
  write_script(bin / "sparkr", "exit 1\n");
  fs::remove(calls_file);
  DevEnv::InstallDependency("sysonly", kDeps, 0.5, Platform::Linux);
  EXPECT_EQ(RecordedCalls(), (Calls{"gem|install|sparkr", "apt|-y|install|libsys"}));

  fs::remove(bin / "gem");
  printed.Take();
  DevEnv::InstallDependency("sysonly", kDeps, 0.5, Platform::Linux);
  const std::string error = "gem: No such file or directory";
  // When gem itself cannot start, its error is printed on both sides of a hint, ahead of the
  // header, and installation goes on.
  EXPECT_EQ(printed.Take().rfind(error + ": Unable to run gem, please make sure gem is installed and run: gem install "
                                         "sparkr:" + error + "\n" + Header("", "sysonly"),
                                 0),
            0u);
}

TEST_F(Installers, MapsWithoutTheRequiredTablesAndUnknownSystemsAreRefused) {
  // A map lacking the pip or the custom table is refused, as is Platform::Other, before any
  // program runs.
  EXPECT_THROW(DevEnv::InstallDependency("alpha", json{{"custom", json::object()}}, 1, Platform::Linux),
               qel::Error);
  EXPECT_THROW(DevEnv::InstallDependency("alpha", json{{"pip", json::object()}}, 1, Platform::Linux),
               qel::Error);
  EXPECT_THROW(DevEnv::InstallDependency("alpha", kDeps, 1, Platform::Other), qel::Error);
  EXPECT_FALSE(fs::exists(calls_file)) << "nothing ran";
}

TEST_F(Installers, InstallDependenciesWalksTheImportsWithRisingProgressAndSumsUp) {
  // The warning text is taken from a real call, so the summary can be compared word for word.
  const std::string warning = *DevEnv::InstallDependency("zeta", kDeps, 1, Platform::Linux).missing;
  printed.Take();
  fs::remove(calls_file);

  qel_test::write_text(root / "src/main.py", "import alpha\nimport custom_only\nimport failing\nimport zeta\n");
  // Four imports give progress 1/4 to 4/4, passed to sparkr as 25, 50, 75 and 100. This holds even
  // for zeta, which no table names, because sparkr runs before the lookup.
  DevEnv::InstallDependencies({(root / "src").string()}, kDeps, Platform::Linux);
  Calls sparkr;
  for (const auto& call : RecordedCalls())
    if (call.starts_with("sparkr")) sparkr.push_back(call);
  EXPECT_EQ(sparkr, (Calls{"sparkr|1|25|100", "sparkr|1|50|100", "sparkr|1|75|100", "sparkr|1|100|100"}));

  std::string output = printed.Take();
  // The summary lists each result kind under its own heading, each entry followed by a newline.
  // Only alpha produced info; zeta is missing, and failing has both an error and a note.
  EXPECT_EQ(output.substr(output.find("----------- INFO -----------")),
            "----------- INFO -----------\n"
            "pip3 installed install alpha-pkg\napt installed -y install libalpha alpha-tools\n\n"
            "----------- MISSING -----------\n" +
                warning +
                "\n"
                "----------- CUSTOM -----------\n"
                "[custom_only] (may) require a custom installation!\nInstall Notes : Build it from source.\n\n"
                "[failing] (may) require a custom installation!\nInstall Notes : See the wiki.\n\n"
                "----------- ERRORS-----------\n"
                "Exception :\n\npip3 broke\n\n");
}

TEST_F(Installers, NoImportsIsReportedWithTheFolders) {
  qel_test::write_text(root / "a/main.py", "import os\n");
  fs::create_directories(root / "b");
  qel_test::ScopedWorkingFolder here(root.path());
  // The relative folders resolve against the working folder set above. They hold only standard
  // imports, so there is nothing to install.
  DevEnv::InstallDependencies({"a", "b"}, kDeps, Platform::Linux);
  // The folder list is printed in Python list form, and no program is started.
  EXPECT_EQ(printed.Take(), "Import list is null when scanning: ['a', 'b']\n");
  EXPECT_FALSE(fs::exists(calls_file));
}
