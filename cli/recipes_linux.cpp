#include "cli/recipes_linux.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/dist_layout.h"
#include "cli/recipe_files.h"
#include "qel/shell/process.h"
#include "qel/shell/shell.h"
#include "qel/utilities/directory.h"
#include "qel/utilities/file.h"

namespace cli {

using qel::utilities::Directory;
using qel::utilities::File;

namespace fs = std::filesystem;

namespace {
// The tree the Debian package is made from.
constexpr const char* kStage = "dist/usr";
// Where dpkg-deb builds the package when fpm is not there, in the layout dpkg-shlibdeps reads:
// debian/control beside the package's root debian/velmora-projects.
constexpr const char* kDebWork = "dist/deb";
constexpr const char* kDebRoot = "dist/deb/debian/velmora-projects";
constexpr const char* kDocDir = "dist/deb/debian/velmora-projects/usr/share/doc/velmora-projects";
// What convoy needs at run time; the libraries of the programs come from dpkg-shlibdeps.
constexpr const char* kConvoyDepends = "python3, python3-clustershell, python3-yaml, openssh-client";

// Runs a program of the recipe directly; a failure, or a start that fails, ends the recipe
// with "Error: {what} failed (exit status N)". The output is kept where it is asked for.
int run_step(const std::string& what, const std::vector<std::string>& argv, std::string* out = nullptr,
             const std::optional<fs::path>& cwd = std::nullopt) {
  int status;
  try {
    auto result = qel::run_process({.argv = argv, .cwd = cwd, .capture_stdout = out != nullptr});
    if (out) *out = std::move(result.out);
    status = result.status;
  } catch (const qel::SpawnError& e) {
    std::cout << "Error: cannot run '" << e.program() << "': " << std::strerror(e.code()) << std::endl;
    return e.shell_status();
  }
  return _step_failure(what, status);
}

bool is_elf(const fs::path& file) {
  char magic[4] = {};
  std::ifstream in(file, std::ios::binary);
  return in.read(magic, 4) && std::string_view(magic, 4) == "\x7f" "ELF";
}

// True for an ELF file of this machine's 64-bit little-endian kind that has a dynamic
// section: the files whose shared libraries dpkg-shlibdeps can name (a statically linked
// program has none, and dpkg-shlibdeps only complains about it).
bool is_dynamic_elf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[64] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[4] != 2 || header[5] != 1) return false;
  auto number = [](const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
  };
  const std::uint64_t table = number(header + 32, 8), entry_size = number(header + 54, 2), entries = number(header + 56, 2);
  for (std::uint64_t i = 0; i < entries; ++i) {
    unsigned char type[4] = {};
    in.seekg(static_cast<std::streamoff>(table + i * entry_size));
    if (!in.read(reinterpret_cast<char*>(type), sizeof type)) return false;
    if (number(type, 4) == 2) return true;  // PT_DYNAMIC
  }
  return false;
}

// The modes Debian expects of a package's content, whatever the builder's umask made of the
// copies; also gives the installed size in KiB, as dpkg counts it, and the ELF files.
std::uintmax_t normalise_tree(const fs::path& root, std::vector<fs::path>& elf_files) {
  std::uintmax_t kib = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink()) continue;
    if (entry.is_directory()) {
      fs::permissions(entry.path(), fs::perms(0755));
      continue;
    }
    bool executable = (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(entry.path(), fs::perms(executable ? 0755 : 0644));
    kib += (entry.file_size() + 1023) / 1024;
    if (is_elf(entry.path())) elf_files.push_back(entry.path());
  }
  return kib;
}

// The package from the staged tree with Debian's own tools: the programs stripped, the
// library packages they need found by dpkg-shlibdeps, the documents Debian requires, the
// after-install script as postinst.
int package_with_dpkg_deb() {
  std::cout << "fpm is not on the search path: building " << DEB_INSTALLER << " with dpkg-deb" << std::endl;
  std::error_code ec;
  fs::remove_all(kDebWork, ec);
  if (ec) {
    std::cout << "Error: cannot clear " << kDebWork << ": " << ec.message() << '\n';
    return 1;
  }
  const fs::path root = kDebRoot;
  fs::create_directories(root / "DEBIAN");
  _copy_tree(kStage, (root / "usr").string());
  fs::create_directories(kDocDir);
  _copy_file("build/debian/copyright", std::string(kDocDir) + "/copyright");
  std::string changelog;
  if (int status = run_step("gzip", {"gzip", "-9n", "-c", "build/debian/changelog"}, &changelog)) return status;
  _write_file(std::string(kDocDir) + "/changelog.gz", changelog);
  if (int status = run_step("gzip", {"gzip", "-9nf", (root / "usr/share" / MANUAL_PAGE).string()})) return status;
  // The program is installed as velmora-projects and used through the projects link.
  fs::create_symlink("projects.1.gz", root / "usr/share/man/man1/velmora-projects.1.gz");
  fs::create_directories(root / "usr/share/lintian/overrides");
  _copy_file("build/debian/lintian-overrides", (root / "usr/share/lintian/overrides/velmora-projects").string());

  std::vector<fs::path> elf_files;
  normalise_tree(root / "usr", elf_files);
  std::vector<std::string> shlibdeps = {"dpkg-shlibdeps", "-O"};
  for (const fs::path& file : elf_files) {
    if (int status = run_step("strip", {"strip", "--strip-unneeded", "--remove-section=.comment",
                                        "--remove-section=.note", file.string()}))
      return status;
    if (is_dynamic_elf(file)) shlibdeps.push_back(file.lexically_relative(kDebWork).string());
  }
  // Sizes after stripping.
  elf_files.clear();
  const std::uintmax_t installed_kib = normalise_tree(root / "usr", elf_files);

  std::string depends;
  if (shlibdeps.size() > 2) {
    _write_file(std::string(kDebWork) + "/debian/control",
                "Source: velmora-projects\n\nPackage: velmora-projects\nArchitecture: any\n");
    std::string variables;
    if (int status = run_step("dpkg-shlibdeps", shlibdeps, &variables, fs::path(kDebWork))) return status;
    const std::string key = "shlibs:Depends=";
    if (size_t at = variables.find(key); at != std::string::npos)
      depends = variables.substr(at + key.size(), variables.find('\n', at) - at - key.size());
  }
  depends += (depends.empty() ? "" : ", ") + std::string(kConvoyDepends);

  std::string architecture;
  if (int status = run_step("dpkg --print-architecture", {"dpkg", "--print-architecture"}, &architecture)) return status;
  while (!architecture.empty() && std::isspace(static_cast<unsigned char>(architecture.back()))) architecture.pop_back();

  _write_file((root / "DEBIAN/control").string(),
              "Package: velmora-projects\n"
              "Version: 1.0.0\n"
              "Architecture: " + architecture + "\n"
              "Maintainer: Velmora Projects <maintainers@velmora-projects.org>\n"
              "Installed-Size: " + std::to_string(installed_kib) + "\n"
              "Depends: " + depends + "\n"
              "Section: devel\n"
              "Priority: optional\n"
              "Description: developer's project manager\n"
              " The command-line tool projects runs each project's build, package, install\n"
              " and deploy commands from the scripts in its .project folder, creates and\n"
              " clones repositories on a Git or Mercurial server, and starts the GUI.\n"
              " convoy runs a command on many machines over ssh.\n");
  _copy_file("build/debian/post-install.sh", (root / "DEBIAN/postinst").string());
  fs::permissions(root / "DEBIAN/postinst", fs::perms(0755));
  return run_step("dpkg-deb", {"dpkg-deb", "--root-owner-group", "--build", root.string(), DEB_INSTALLER});
}

}  // namespace

int _init_linux() {
  std::cout << "Installing Linux development dependencies...\n";
  // Each step needs the one before it; the first that fails ends init with its status.
  for (const char* line : {"apt update", "apt install -y dpkg-dev build-essential ruby ruby-dev rubygems"})
    if (int status = _step_failure(line, qel::sudoshell(line))) return status;
  if (int status = _step_failure("sudo gem install fpm", qel::shell("sudo gem install fpm"))) return status;
  std::cout << "Development dependencies installed successfully!\n";
  return 0;
}

int _install_linux() {
  const std::string line = std::string("dpkg -i ") + DEB_INSTALLER;
  return _step_failure(line, qel::sudoshell(line));
}

int _package_linux() {
  const std::string share = std::string(BUILT_SHARE_DIR) + "/";
  if (!_inputs_present({BUILT_TOOL, BUILT_CONVOY, "projects.ico", "projects.png", "projects.desktop",
                        "build/debian/post-install.sh", "build/debian/copyright", "build/debian/changelog",
                        "build/debian/lintian-overrides", share + MANUAL_PAGE, share + BASH_COMPLETION,
                        share + ZSH_COMPLETION, share + FISH_COMPLETION}))
    return 1;

  // A fresh tree each time: whatever an earlier run staged (a GUI since removed from the
  // build, say) must not ship again.
  std::error_code ec;
  std::filesystem::remove_all(kStage, ec);
  if (ec) {
    std::cout << "Error: cannot clear " << kStage << ": " << ec.message() << '\n';
    return 1;
  }
  // Trailing slashes: these are folders even where a name holds a dot.
  for (const char* folder : {"dist/usr/share/icons/", "dist/usr/share/applications/", "dist/usr/bin/",
                             "dist/usr/lib/velmora-projects/"})
    Directory::Create(folder);

  _copy_file(BUILT_TOOL, "dist/usr/bin/velmora-projects");
  if (int status = _step_failure("chmod a+x dist/usr/bin/velmora-projects",
                                 qel::shell("chmod a+x dist/usr/bin/velmora-projects")))
    return status;
  _copy_file(BUILT_CONVOY, "dist/usr/bin/convoy");
  if (int status = _step_failure("chmod a+x dist/usr/bin/convoy", qel::shell("chmod a+x dist/usr/bin/convoy")))
    return status;
  _copy_file("projects.ico", "dist/usr/share/icons/velmora-projects.ico");
  _copy_file("projects.png", "dist/usr/share/icons/velmora-projects.png");
  _copy_file("projects.desktop", "dist/usr/share/applications/velmora-projects.desktop");
  // The manual page and the completion scripts, where man and each shell look for them.
  _copy_tree(BUILT_SHARE_DIR, "dist/usr/share");

  if (std::filesystem::is_directory(GUI_BUILD_DIR)) {
    _copy_tree(GUI_BUILD_DIR, "dist/usr/lib/velmora-projects");
    const char* chmod = "chmod a+x dist/usr/lib/velmora-projects/velmora_projects";
    if (int status = _step_failure(chmod, qel::shell(chmod))) return status;
  } else {
    std::cout << "WARNING: GUI bundle not found in " << GUI_BUILD_DIR
              << "; packaging the tool without the GUI. Build with: projects build\n";
  }

  File::Delete(DEB_INSTALLER);
  std::string step = "dpkg-deb";
  if (qel::find_program("fpm")) {
    step = "fpm";
    if (int status = _step_failure(step, qel::shell(R"(fpm -s dir -t deb -n velmora-projects -v 1.0.0
                -p dist/velmora-projects_1.0.0.deb
                --after-install build/debian/post-install.sh
                dist/usr/=/usr/)")))
      return status;
  } else if (int status = package_with_dpkg_deb()) {
    return status;
  }
  if (!fs::is_regular_file(DEB_INSTALLER)) {
    std::cout << "Error: " << step << " failed (exit status 0): it made no " << DEB_INSTALLER << '\n';
    return 1;
  }
  return 0;
}

}  // namespace cli
