// `package` on Linux for real: the repository's own inputs go into a Debian package, built
// by an fpm stand-in with dpkg-deb from the same tree and after-install script, then read
// back with dpkg-deb.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qel/shell/process.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using Args = std::vector<std::string>;

namespace {

// fpm's options as the recipe uses them, turned into a dpkg-deb build. Like fpm it refuses
// to overwrite an existing package.
constexpr const char* kFpmStandIn = R"sh(fpm-args "$@"
set -euo pipefail
while [ $# -gt 0 ]; do
  case "$1" in
    -s|-t) shift 2 ;;
    -n) name=$2; shift 2 ;;
    -v) version=$2; shift 2 ;;
    -p) out=$2; shift 2 ;;
    --after-install) after=$2; shift 2 ;;
    *=*) src=${1%%=*}; dst=${1#*=}; shift ;;
    *) echo "fpm: unexpected $1" >&2; exit 2 ;;
  esac
done
if [ -e "$out" ]; then echo "fpm: $out already exists" >&2; exit 1; fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/DEBIAN" "$stage$dst"
cp -a "$src." "$stage$dst"
printf 'Package: %s\nVersion: %s\nArchitecture: %s\nMaintainer: Velmora Projects\nDescription: Velmora Projects\n' \
  "$name" "$version" "$(dpkg --print-architecture)" > "$stage/DEBIAN/control"
install -m 0755 "$after" "$stage/DEBIAN/postinst"
dpkg-deb --root-owner-group -Zgzip --build "$stage" "$out" >/dev/null
)sh";

// The manual page and the completion scripts, below dist/share as the build leaves them and
// below /usr/share in the package.
constexpr const char* kShareFiles[] = {"man/man1/projects.1", "bash-completion/completions/projects",
                                       "zsh/vendor-completions/_projects", "fish/vendor_completions.d/projects.fish"};

std::string run_text(const Args& argv) {
  auto r = qel::run_process({.argv = argv, .capture_stdout = true, .capture_stderr = true});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// Path -> mode text of every member of the package's data archive.
std::map<std::string, std::string> members(const fs::path& deb) {
  std::map<std::string, std::string> found;
  std::istringstream listing(run_text({"dpkg-deb", "-c", deb.string()}));
  // "-rwxr-xr-x root/root 12 2024-01-01 00:00 ./usr/bin/x", links followed by " -> target".
  for (std::string line; std::getline(listing, line);) {
    std::string path = line.substr(line.find(" ./") + 1);
    found[path.substr(0, path.find(" -> "))] = line.substr(0, 10);
  }
  return found;
}

class LinuxPackage : public testing::Test {
 protected:
  LinuxPackage() {
    for (const char* input : {"projects.png", "projects.ico", "projects.desktop", "build/debian/post-install.sh",
                              "build/debian/copyright", "build/debian/changelog", "build/debian/lintian-overrides"})
      project.file(input, cli_test::read_file(fs::path(VELMORA_SOURCE_DIR) / input));
    project.file("dist/velmora-projects", "#!/bin/sh\necho tool\n").file("dist/convoy", "#!/bin/sh\necho convoy\n");
    for (const char* file : kShareFiles) project.file(std::string("dist/share/") + file, file);
    project.recorder("fpm-args").program("fpm", kFpmStandIn);
  }

  void gui_build() {
    project.file("dist/gui/velmora_projects", "gui program")
        .file("dist/gui/libApp.so", "library")
        .file("dist/gui/assets/icon.png", "icon");
    fs::create_symlink("libApp.so", project.project() / "dist/gui/libApp.so.1");
  }

  fs::path deb() const { return project.project() / "dist/velmora-projects_1.0.0.deb"; }

  Fixture project;
};

TEST_F(LinuxPackage, BuildsTheDebianPackageOfToolAndGui) {
  gui_build();
  // An earlier package is replaced, and the package tree is staged afresh: nothing of an
  // earlier tree ships, and an entry in the way is replaced, not written through.
  project.file("dist/velmora-projects_1.0.0.deb", "stale").file("dist/usr/lib/velmora-projects/stale.txt", "stale");
  fs::create_symlink("stale.txt", project.project() / "dist/usr/lib/velmora-projects/velmora_projects");

  auto r = project.args({"package"}).run();

  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto fpm = r.calls("fpm-args");
  ASSERT_EQ(fpm.size(), 1u);
  EXPECT_EQ(fpm[0].args, (Args{"-s", "dir", "-t", "deb", "-n", "velmora-projects", "-v", "1.0.0", "-p",
                               "dist/velmora-projects_1.0.0.deb", "--after-install", "build/debian/post-install.sh",
                               "dist/usr/=/usr/"}));
  EXPECT_EQ(r.file("project/dist/usr/lib/velmora-projects/velmora_projects"), "gui program");
  EXPECT_EQ(r.file("project/dist/usr/lib/velmora-projects/stale.txt"), std::nullopt);
  EXPECT_EQ(fs::read_symlink(project.project() / "dist/usr/lib/velmora-projects/libApp.so.1"), "libApp.so");

  auto contents = members(deb());
  for (const char* program :
       {"./usr/bin/velmora-projects", "./usr/bin/convoy", "./usr/lib/velmora-projects/velmora_projects"}) {
    ASSERT_TRUE(contents.count(program)) << program;
    EXPECT_EQ(contents[program].substr(0, 4), "-rwx") << program;
  }
  ASSERT_TRUE(contents.count("./usr/lib/velmora-projects/libApp.so.1"));
  EXPECT_EQ(contents["./usr/lib/velmora-projects/libApp.so.1"].substr(0, 1), "l");
  for (const char* file : {"./usr/lib/velmora-projects/libApp.so", "./usr/lib/velmora-projects/assets/icon.png",
                           "./usr/share/icons/velmora-projects.png", "./usr/share/icons/velmora-projects.ico",
                           "./usr/share/applications/velmora-projects.desktop"})
    EXPECT_TRUE(contents.count(file)) << file;
  for (const char* file : kShareFiles) {
    EXPECT_EQ(contents["./usr/share/" + std::string(file)].substr(0, 4), "-rw-") << file;
    EXPECT_EQ(r.file("project/dist/usr/share/" + std::string(file)), file);
  }

  std::string info = run_text({"dpkg-deb", "-I", deb().string()});
  EXPECT_NE(info.find("Package: velmora-projects\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Version: 1.0.0\n"), std::string::npos) << info;
  EXPECT_NE(info.find(" postinst"), std::string::npos) << info;
  // The package runs our after-install script, and sh can read it.
  fs::path post_install = fs::path(VELMORA_SOURCE_DIR) / "build/debian/post-install.sh";
  EXPECT_EQ(run_text({"dpkg-deb", "-I", deb().string(), "postinst"}), cli_test::read_file(post_install));
  EXPECT_EQ(qel::run_process({.argv = {"sh", "-n", post_install.string()}}).status, 0);
}

// The GUI of an earlier run does not ship once its build is gone.
TEST_F(LinuxPackage, WithoutTheGuiBuildPackagesTheToolAlone) {
  gui_build();
  ASSERT_EQ(project.args({"package"}).run().status, 0);
  fs::remove_all(project.project() / "dist/gui");
  auto r = project.args({"package"}).run();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("WARNING: GUI bundle not found in dist/gui; packaging the tool without the GUI. "
                       "Build with: projects build\n"),
            std::string::npos)
      << r.out;
  auto contents = members(deb());
  EXPECT_TRUE(contents.count("./usr/bin/velmora-projects"));
  EXPECT_FALSE(contents.count("./usr/lib/velmora-projects/velmora_projects"));
}

// A missing input stops the recipe before it creates or removes anything.
class LinuxPackageInput : public LinuxPackage, public testing::WithParamInterface<const char*> {};

TEST_P(LinuxPackageInput, MissingInputChangesNothing) {
  gui_build();
  project.file("dist/velmora-projects_1.0.0.deb", "earlier");
  fs::remove(project.project() / GetParam());
  auto r = project.args({"package"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("Error: missing ") + GetParam() + "\n");
  EXPECT_FALSE(fs::exists(project.project() / "dist/usr"));
  EXPECT_EQ(r.file("project/dist/velmora-projects_1.0.0.deb"), "earlier");
  EXPECT_TRUE(r.calls("fpm-args").empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, LinuxPackageInput,
                         testing::Values("dist/velmora-projects", "dist/convoy", "projects.ico", "projects.png",
                                         "projects.desktop", "build/debian/post-install.sh", "build/debian/copyright",
                                         "build/debian/changelog", "build/debian/lintian-overrides",
                                         "dist/share/man/man1/projects.1",
                                         "dist/share/bash-completion/completions/projects",
                                         "dist/share/zsh/vendor-completions/_projects",
                                         "dist/share/fish/vendor_completions.d/projects.fish"));


// Without fpm, Debian's own dpkg-deb makes the package from the real build: lintian finds no
// error in it, and the tool and convoy run from it, unpacked and installed.
class DebianToolsPackage : public testing::Test {
 protected:
  DebianToolsPackage() {
    for (const char* input : {"projects.png", "projects.ico", "projects.desktop", "build/debian/post-install.sh",
                              "build/debian/copyright", "build/debian/changelog", "build/debian/lintian-overrides"})
      project.file(input, cli_test::read_file(fs::path(VELMORA_SOURCE_DIR) / input));
    const fs::path built = Fixture::built_tool().parent_path();
    fs::create_directories(project.project() / "dist");
    for (const char* program : {"velmora-projects", "convoy"})
      fs::copy_file(built / program, project.project() / "dist" / program);
    fs::copy(built / "share", project.project() / "dist/share", fs::copy_options::recursive);
    // A dynamically linked program stands in for the GUI: its libraries become dependencies.
    fs::create_directories(project.project() / "dist/gui");
    fs::copy_file(*qel::find_program("true"), project.project() / "dist/gui/velmora_projects");
  }

  fs::path deb() const { return project.project() / "dist/velmora-projects_1.0.0.deb"; }

  // Builds the package once for the whole test.
  void package() {
    auto r = project.args({"package"}).run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("fpm is not on the search path: building dist/velmora-projects_1.0.0.deb with dpkg-deb\n"),
              std::string::npos)
        << r.out;
    ASSERT_TRUE(fs::is_regular_file(deb()));
  }

  Fixture project;
};

TEST_F(DebianToolsPackage, PassesLintianAndRunsUnpacked) {
  package();
  std::string control = run_text({"dpkg-deb", "-f", deb().string(), "Depends"});
  // What dpkg-shlibdeps found for the programs (a sanitized build adds its runtimes there).
  EXPECT_TRUE(control.starts_with("libc6 (>= ") || control.find(", libc6 (>= ") != std::string::npos) << control;
  EXPECT_TRUE(control.ends_with(", python3, python3-clustershell, python3-yaml, openssh-client\n")) << control;
  auto contents = members(deb());
  for (const char* file : {"./usr/bin/velmora-projects", "./usr/bin/convoy", "./usr/share/man/man1/projects.1.gz",
                           "./usr/share/man/man1/velmora-projects.1.gz", "./usr/lib/velmora-projects/velmora_projects",
                           "./usr/share/bash-completion/completions/projects", "./usr/share/doc/velmora-projects/copyright",
                           "./usr/share/doc/velmora-projects/changelog.gz"})
    EXPECT_TRUE(contents.count(file)) << file;
  EXPECT_EQ(run_text({"dpkg-deb", "-I", deb().string(), "postinst"}),
            cli_test::read_file(fs::path(VELMORA_SOURCE_DIR) / "build/debian/post-install.sh"));

  if (qel::find_program("lintian")) {
    auto lint = qel::run_process({.argv = {"lintian", "--no-cfg", "--fail-on", "error", deb().string()},
                                  .capture_stdout = true, .capture_stderr = true});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out.find("\nE: "), std::string::npos) << lint.out;
    EXPECT_FALSE(lint.out.starts_with("E: ")) << lint.out;
  }

  const fs::path unpacked = project.root() / "unpacked";
  run_text({"dpkg-deb", "-x", deb().string(), unpacked.string()});
  auto version = project.tool(unpacked / "usr/bin/velmora-projects").args({"--version"}).run();
  EXPECT_EQ(version.out, "velmora-projects 1.0.0\n");
  auto convoy = qel::run_process({.argv = {(unpacked / "usr/bin/convoy").string(), "--help"}, .capture_stdout = true,
                                  .capture_stderr = true});
  EXPECT_EQ(convoy.status, 0) << convoy.err;
  EXPECT_NE(convoy.out.find("usage: convoy"), std::string::npos) << convoy.out;
}

// dpkg installs it into a throwaway root, running the after-install script there; the
// `projects` link it makes starts the tool.
TEST_F(DebianToolsPackage, InstallsIntoAnotherRoot) {
  package();
  const fs::path root = project.root() / "installed";
  fs::create_directories(root / "var/lib/dpkg/updates");
  fs::create_directories(root / "var/lib/dpkg/info");
  cli_test::write_file(root / "var/lib/dpkg/status", "");
  auto installed = qel::run_process(
      {.argv = {"dpkg", "--instdir=" + root.string(), "--admindir=" + (root / "var/lib/dpkg").string(),
                "--force-script-chrootless", "--force-not-root", "--force-depends", "--log=/dev/null", "-i",
                deb().string()},
       .capture_stdout = true, .capture_stderr = true});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  EXPECT_EQ(fs::read_symlink(root / "usr/bin/projects"), "velmora-projects");
  auto help = project.tool(root / "usr/bin/projects").args({"--help"}).run();
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with("Usage: projects [OPTIONS] COMMAND [ARGS]...\n")) << help.out;
}

}  // namespace
