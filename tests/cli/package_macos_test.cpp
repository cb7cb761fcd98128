// `package` for macOS, run here with the platform forced: the application bundle with its
// property list, launcher and log viewer, the icon set, the post-install script and the
// installer tools' calls, with recorders in place of the macOS-only programs.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "qel/shell/process.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using cli_test::RunResult;
using Args = std::vector<std::string>;

namespace {

// Relative to the fixture's root, as `r.file` expects, and ending in a slash so that a path inside
// the bundle can be appended directly; `in_bundle` joins it to `project.root()` to get a real
// path.
constexpr const char* kBundle = "project/dist/Velmora Projects.app/";

// The exact property list the recipe must write. It is compared byte for byte in two tests, so any
// change to its whitespace or key order breaks both.
constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>CFBundleExecutable</key>
    <string>VelmoraProjects</string>
    <key>CFBundleIconFile</key>
    <string>velmora-projects.icns</string>
    <key>CFBundleIdentifier</key>
    <string>com.velmoraprojects</string>
    <key>CFBundleName</key>
    <string>Velmora Projects</string>
    <key>CFBundlePackageType</key>
    <string>APPL</string>
    <key>CFBundleShortVersionString</key>
    <string>1.0.0</string>
</dict>
</plist>)";

// The AppleScript the launcher hands to osascript after a nonzero exit. It is two raw literals
// joined into one string because it is checked as the single argument after `-e`.
constexpr const char* kDialog =
    R"(display dialog "Velmora Projects encountered an error. Check ~/Library/Logs/VelmoraProjects.log for details." )"
    R"(buttons {"OK"} default button "OK" with icon caution with title "Velmora Projects Error")";

// Only the owner's execute bit counts. `fs::status` follows links, so a link is judged by its
// target.
bool executable(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// `bash -n` parses the script without running it, so a status of 0 means only that the script's
// syntax is valid.
int bash_syntax_check(const fs::path& script) {
  return qel::run_process({.argv = {"bash", "-n", script.string()}}).status;
}

class MacPackage : public testing::Test {
 protected:
  // Copies the recipe's real inputs from the source tree. It then stubs the built tool with a
  // script that writes one line to each stream, reports its arguments through `tool-seen`, and
  // exits with TOOL_EXIT, which defaults to 0.
  MacPackage() {
    for (const char* input : {"projects.png", "build/pkgbuild/distribution.plist"})
      project.file(input, cli_test::read_file(fs::path(VELMORA_SOURCE_DIR) / input));
    // The built tool: its output goes to the launcher's log, its exit status is chosen by
    // the test.
    project.recorder("tool-seen", 0, {"PATH"})
        .file("dist/velmora-projects", "#!/usr/bin/env bash\necho tool out\necho tool err >&2\ntool-seen \"$@\"\nexit \"${TOOL_EXIT:-0}\"\n", true);
    project.recorder("sips").recorder("pkgbuild").recorder("osascript").recorder("open");
    // productbuild leaves the installer its last argument names.
    project.recorder("productbuild-args").program("productbuild", "productbuild-args \"$@\"\necho pkg > \"${@: -1}\"\n");
    // `$5` is the fifth argument, which in the expected call `-c icns build/icon.iconset -o
    // build/velmora-projects.icns` is the output path. The "icns" written there is checked inside
    // the bundle below.
    project.recorder("iconutil-args").program("iconutil", "iconutil-args \"$@\"\necho icns > \"$5\"\n");
  }

  RunResult package() {
    // The `macos` argument before `package` forces the platform, so the macOS recipe runs on any
    // host.
    return project.tool(LIFECYCLE_ON_PLATFORM).args({"macos", "package"}).run();
  }

  void gui_app() { project.file("dist/gui/velmora_projects.app/Contents/MacOS/velmora_projects", "gui", true); }

  fs::path in_bundle(const std::string& relative) const { return project.root() / kBundle / relative; }

  Fixture project;
};

TEST_F(MacPackage, BuildsTheBundleAndTheInstaller) {
  gui_app();
  auto r = package();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  auto sips = r.calls("sips");
  // Nine sips resizes; each @2x name doubles the edge, so 16@2x gives 32. The tenth image, 512@2x,
  // would need 1024, and the check below shows it is the source PNG copied unchanged.
  std::vector<std::pair<std::string, int>> images{
      {"icon_16x16.png", 16},       {"icon_16x16@2x.png", 32},    {"icon_32x32.png", 32},
      {"icon_32x32@2x.png", 64},    {"icon_128x128.png", 128},    {"icon_128x128@2x.png", 256},
      {"icon_256x256.png", 256},    {"icon_256x256@2x.png", 512}, {"icon_512x512.png", 512}};
  ASSERT_EQ(sips.size(), images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    std::string edge = std::to_string(images[i].second);
    // The calls must come in the table's order, with paths relative to the project folder.
    EXPECT_EQ(sips[i].args, (Args{"-z", edge, edge, "projects.png", "--out", "build/icon.iconset/" + images[i].first}));
  }
  EXPECT_EQ(r.file("project/build/icon.iconset/icon_512x512@2x.png"), r.file("project/projects.png"));
  ASSERT_EQ(r.calls("iconutil-args").size(), 1u);
  EXPECT_EQ(r.calls("iconutil-args")[0].args, (Args{"-c", "icns", "build/icon.iconset", "-o", "build/velmora-projects.icns"}));

  // The bundle holds the property list, the icon set built by iconutil, a byte copy of the tool
  // and the GUI app nested under Contents/MacOS.
  EXPECT_EQ(r.file(std::string(kBundle) + "Contents/Info.plist"), kInfoPlist);
  EXPECT_EQ(r.file(std::string(kBundle) + "Contents/Resources/velmora-projects.icns"), "icns\n");
  EXPECT_EQ(r.file(std::string(kBundle) + "Contents/MacOS/velmora-projects"), r.file("project/dist/velmora-projects"));
  EXPECT_EQ(r.file(std::string(kBundle) + "Contents/MacOS/velmora_projects.app/Contents/MacOS/velmora_projects"), "gui");
  for (const char* program : {"velmora-projects", "VelmoraProjects", "ViewLog"})
    EXPECT_TRUE(executable(in_bundle(std::string("Contents/MacOS/") + program))) << program;

  // The script links /usr/local/bin/projects into the installed bundle. `-sfn` replaces a link
  // left by an earlier install instead of descending into it.
  fs::path postinstall = project.project() / "build/pkgbuild/scripts/postinstall";
  EXPECT_EQ(cli_test::read_file(postinstall),
            "#!/bin/bash\n"
            "mkdir -p /usr/local/bin\n"
            "ln -sfn \"/Applications/Velmora Projects.app/Contents/MacOS/velmora-projects\" /usr/local/bin/projects\n");
  EXPECT_TRUE(executable(postinstall));
  EXPECT_EQ(bash_syntax_check(postinstall), 0);

  ASSERT_EQ(r.calls("pkgbuild").size(), 1u);
  EXPECT_EQ(r.calls("pkgbuild")[0].args,
            (Args{"--root", "dist/Velmora Projects.app", "--identifier", "com.velmoraprojects", "--version", "1.0.0",
                  "--install-location", "/Applications/Velmora Projects.app", "--scripts", "build/pkgbuild/scripts",
                  "velmora-projects.pkg"}));
  ASSERT_EQ(r.calls("productbuild-args").size(), 1u);
  EXPECT_EQ(r.calls("productbuild-args")[0].args, (Args{"--distribution", "build/pkgbuild/distribution.plist", "--package-path",
                                                   ".", "dist/velmora-projects_1.0.0.pkg"}));
}

// The first step that fails ends the recipe with its status; nothing after it runs, and an
// installer that productbuild did not leave is a failure too.
TEST_F(MacPackage, StopsAtTheFirstStepThatFails) {
  // Making sips exit with 6 stops the recipe after its first resize. That status becomes the
  // tool's own, and pkgbuild is never reached.
  project.recorder("sips", 6);
  auto r = package();
  EXPECT_EQ(r.status, 6);
  EXPECT_TRUE(r.out.ends_with("Error: sips -z 16 16 projects.png --out build/icon.iconset/icon_16x16.png failed (exit status 6)\n"))
      << r.out;
  EXPECT_EQ(r.calls("sips").size(), 1u);
  EXPECT_TRUE(r.calls("pkgbuild").empty());

  project.recorder("sips").recorder("productbuild");
  auto none = package();
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.out.ends_with("Error: productbuild failed (exit status 0): it made no dist/velmora-projects_1.0.0.pkg\n"))
      << none.out;
}

// Leftovers planted after a good run, both beside the tool and inside the nested GUI app, must be
// gone after the second run. This shows the bundle is rebuilt rather than copied over.
TEST_F(MacPackage, RebuildsTheBundleFromNothing) {
  gui_app();
  ASSERT_EQ(package().status, 0);
  cli_test::write_file(in_bundle("Contents/MacOS/leftover"), "old");
  cli_test::write_file(in_bundle("Contents/MacOS/velmora_projects.app/stale"), "old");
  auto r = package();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(r.file(std::string(kBundle) + "Contents/MacOS/leftover"));
  EXPECT_FALSE(r.file(std::string(kBundle) + "Contents/MacOS/velmora_projects.app/stale"));
  EXPECT_EQ(r.file(std::string(kBundle) + "Contents/Info.plist"), kInfoPlist);
}

// With no GUI app, the run still succeeds, warns, leaves the nested app out and still builds the
// installer.
TEST_F(MacPackage, WithoutTheGuiAppPackagesTheToolAlone) {
  auto r = package();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("WARNING: GUI application not found at dist/gui/velmora_projects.app; packaging the tool "
                       "without the GUI. Build with: projects build\n"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(in_bundle("Contents/MacOS/velmora_projects.app")));
  EXPECT_EQ(r.calls("productbuild-args").size(), 1u);
}

TEST_F(MacPackage, MissingInputChangesNothing) {
  for (const char* input : {"dist/velmora-projects", "projects.png", "build/pkgbuild/distribution.plist"}) {
    // Each pass uses a fresh fixture holding every input but one, each as the placeholder "x". The
    // check for inputs must run before any icon work or bundle creation.
    Fixture bare;
    for (const char* present : {"dist/velmora-projects", "projects.png", "build/pkgbuild/distribution.plist"})
      if (std::string(present) != input) bare.file(present, "x");
    bare.recorder("sips").recorder("pkgbuild");
    auto r = bare.tool(LIFECYCLE_ON_PLATFORM).args({"macos", "package"}).run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("Error: missing ") + input + "\n");
    EXPECT_FALSE(fs::exists(bare.project() / "dist/Velmora Projects.app"));
    EXPECT_FALSE(fs::exists(bare.project() / "build/icon.iconset"));
    EXPECT_TRUE(r.calls("sips").empty());
  }
}

// The launcher, run as Finder would run it: the tool's output and both time-stamped lines go
// to the log, and a failure shows the dialog.
TEST_F(MacPackage, LauncherLogsTheRunAndReportsAFailure) {
  ASSERT_EQ(package().status, 0);
  fs::path launcher = in_bundle("Contents/MacOS/VelmoraProjects");
  EXPECT_EQ(bash_syntax_check(launcher), 0);
  fs::path log = project.home() / "Library/Logs/VelmoraProjects.log";

  // The launcher runs once with the tool succeeding and once with it failing. The log and records
  // are removed first so that each pass sees only its own run. The launcher itself exits with 0
  // either way.
  for (int status : {0, 3}) {
    fs::remove(log);
    fs::remove(project.root() / "records/tool-seen");
    fs::remove(project.root() / "records/osascript");
    auto r = project.tool("/bin/bash").args({launcher.string()}).env("TOOL_EXIT", std::to_string(status)).run();
    EXPECT_EQ(r.status, 0) << r.err;

    auto tool = r.calls("tool-seen");
    ASSERT_EQ(tool.size(), 1u);
    EXPECT_EQ(tool[0].args, Args{"gui"});
    // The launcher puts Homebrew and the usual system folders in front of the inherited PATH,
    // since Finder starts programs with a short one.
    EXPECT_TRUE(tool[0].env["PATH"].starts_with("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:"))
        << tool[0].env["PATH"];

    std::istringstream lines(cli_test::read_file(log));
    std::vector<std::string> logged;
    for (std::string line; std::getline(lines, line);) logged.push_back(line);
    // Four lines in order: the launch stamp, the tool's stdout, the tool's stderr, then the exit
    // stamp with the tool's status.
    ASSERT_EQ(logged.size(), 4u) << cli_test::read_file(log);
    EXPECT_TRUE(std::regex_match(logged[0], std::regex(".+: Launching Velmora Projects"))) << logged[0];
    EXPECT_EQ(logged[1], "tool out");
    EXPECT_EQ(logged[2], "tool err");
    EXPECT_TRUE(std::regex_match(logged[3], std::regex(".+: Velmora Projects exited with code " + std::to_string(status))))
        << logged[3];

    auto dialogs = r.calls("osascript");
    // The dialog appears only for a nonzero status.
    if (status == 0) {
      EXPECT_TRUE(dialogs.empty());
    } else {
      ASSERT_EQ(dialogs.size(), 1u);
      EXPECT_EQ(dialogs[0].args, (Args{"-e", kDialog}));
    }
  }
}

TEST_F(MacPackage, ViewLogOpensTheLogInConsole) {
  ASSERT_EQ(package().status, 0);
  fs::path view_log = in_bundle("Contents/MacOS/ViewLog");
  EXPECT_EQ(bash_syntax_check(view_log), 0);
  // Run under bash like the launcher, ViewLog must call `open` exactly once, naming Console and
  // the same log path the launcher writes.
  auto r = project.tool("/bin/bash").args({view_log.string()}).run();
  ASSERT_EQ(r.calls("open").size(), 1u);
  EXPECT_EQ(r.calls("open")[0].args,
            (Args{"-a", "Console", (project.home() / "Library/Logs/VelmoraProjects.log").string()}));
}

}  // namespace
