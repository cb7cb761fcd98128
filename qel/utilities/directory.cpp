/*
 * Works on folder paths both as text and as the folders they name, using std::filesystem. Up trims
 * trailing separators with RemoveTrailingSlash, cuts at the last "/" or "\" and appends "/", and
 * FromFilename, WithDifferentName and ThisSourceCodeDirectory all build on it. Size walks a tree
 * recursively, with tree_size passing along a set of canonical folder paths on the current descent
 * so that a link back up is not walked again. Exists can ask PowerShell for a second answer on
 * Windows, quoting the path through powershell_literal.
 */
#include "qel/utilities/directory.h"

#include "qel/error.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "qel/shell/process.h"
#include "qel/utilities/file.h"
#include "qel/utilities/module_file.h"
#include "qel/utilities/path_parts.h"

namespace fs = std::filesystem;

namespace qel::utilities {

std::vector<std::string> Directory::List(const std::string& path) {
  std::vector<std::string> names;
  // directory_iterator throws filesystem_error on a missing or unreadable folder, and it never
  // yields "." or "..".
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  return names;
}

std::vector<std::string> Directory::ListDirs(const std::string& path, bool actuallyFiles) {
  std::vector<std::string> picked;
  for (auto& name : List(path)) {
    std::error_code ec;
    // Links are followed. When an entry's status cannot be read, the test gives false with ec set,
    // so that entry is picked exactly when actuallyFiles is false.
    if (fs::is_regular_file(fs::path(path) / name, ec) == actuallyFiles) picked.push_back(std::move(name));
  }
  return picked;
}

std::vector<std::string> Directory::ListFiles(const std::string& path) { return ListDirs(path, true); }

std::string Directory::WithDifferentName(std::string_view path, std::string_view newDirName, Platform platform) {
  return Up(path) + (platform == Platform::Windows ? "\\" : "/") + std::string(newDirName);
}

std::string Directory::Create(const std::string& path) {
  // Under File::IsAFileName's rule, "logs/app.txt" is reduced to "logs", while "logs" is taken as
  // the folder itself.
  std::string folder = File::IsAFileName(path) ? folder_part(path) : path;
  // An empty folder part, from a bare name such as "x.txt", means the current folder, so nothing
  // is created; create_directories throws when a level cannot be made.
  if (!folder.empty() && !fs::exists(folder)) fs::create_directories(folder);
  return folder;
}

bool Directory::Delete(const std::string& path) {
  std::error_code ec;
  // fs::status follows links, so a link to a folder passes the folder test below. A missing path
  // sets ec and gives a status that exists() reports as false.
  auto status = fs::status(path, ec);
  if (!fs::exists(status)) return false;
  if (!fs::is_directory(status)) throw Error("Not a folder: " + path);
  // A link to a folder is not a tree of ours to remove: leave both link and target.
  if (fs::is_symlink(fs::symlink_status(path, ec))) return false;
  // With ec, a failure is reported through the return value instead of a throw; entries removed
  // before the failure stay removed.
  fs::remove_all(path, ec);
  return !ec;
}

namespace {

// st_size of what the path leads to; for a folder that is the size of its entry table.
std::uintmax_t entry_size(const fs::path& path) {
  struct stat st {};
  // errno is read straight after stat fails, before any other call can change it.
  if (::stat(path.string().c_str(), &st) != 0) throw fs::filesystem_error("Cannot read size", path, std::error_code(errno, std::generic_category()));
  return static_cast<std::uintmax_t>(st.st_size);
}

// `open` holds the folders on the current descent, so a link back up is counted once.
std::uintmax_t tree_size(const fs::path& folder, std::set<fs::path>& open) {
  // The folder's own entry counts, so an empty folder's size is the size of its entry table rather
  // than zero.
  std::uintmax_t total = entry_size(folder);
  // canonical resolves links, so two routes to one folder compare equal in `open`.
  auto here = fs::canonical(folder);
  open.insert(here);
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code ec;
    // A status that cannot be read is neither a regular file nor a folder, so that entry adds
    // nothing.
    auto status = fs::status(entry.path(), ec);
    if (fs::is_regular_file(status)) {
      total += entry_size(entry.path());
    } else if (fs::is_directory(status) && !open.contains(fs::canonical(entry.path()))) {
      // A link /t/l leading to /t finds /t in `open` and is skipped.
      total += tree_size(entry.path(), open);
    }
  }
  // Erasing on the way out keeps `open` to the current descent, so links from sibling folders to
  // the same target are each counted.
  open.erase(here);
  return total;
}

// Single-quoted PowerShell literal. PowerShell ends such a string at any of ' ‘ ’ ‚ ‛,
// and a doubled one stands for itself, so each of them is doubled.
std::string powershell_literal(std::string_view text) {
  // The four curly quotes are multi-byte in UTF-8, so a match advances by its byte length.
  static constexpr std::string_view quotes[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
  std::string quoted = "'";
  while (!text.empty()) {
    // Any other byte is copied alone, which keeps multi-byte characters intact byte by byte.
    std::size_t step = 1;
    for (auto q : quotes) {
      if (text.starts_with(q)) {
        // The matched quote is added here and again by the substr below, which doubles it: "it's"
        // becomes "'it''s'".
        quoted += q;
        step = q.size();
        break;
      }
    }
    quoted += text.substr(0, step);
    text.remove_prefix(step);
  }
  return quoted + "'";
}

// Test-Path prints its answer; the exit status carries it only when the script says so.
bool powershell_confirms_folder(const std::string& path) {
  // -LiteralPath keeps characters such as "[" and "*" in the path from being read as wildcards.
  std::string script = "if (Test-Path -LiteralPath " + powershell_literal(path) + ") { exit 0 } else { exit 1 }";
  try {
    return run_process({.argv = {"powershell.exe", "-NoProfile", "-NonInteractive", "-Command", script},
                        .capture_stdout = true,
                        .capture_stderr = true})
               .status == 0;
  } catch (const SpawnError&) {
    // When PowerShell cannot be started, verification fails and so does Exists.
    return false;
  }
}

}  // namespace

std::uintmax_t Directory::Size(const std::string& path) {
  std::set<fs::path> open;
  return tree_size(path, open);
}

bool Directory::Exists(const std::string& path, bool verify, Platform platform) {
  std::error_code ec;
  // is_directory follows links, and an error gives false.
  if (!fs::is_directory(path, ec)) return false;
  // Without `verify`, or on any other platform, the first test decides alone.
  return !(verify && platform == Platform::Windows) || powershell_confirms_folder(path);
}

// generic_string uses "/" separators, which Up cuts at.
std::string Directory::ThisSourceCodeDirectory() { return FromFilename(module_file().generic_string()); }

std::string Directory::Up(std::string_view path) {
  std::string trimmed = RemoveTrailingSlash(path);
  auto sep = trimmed.find_last_of("/\\");
  // "/a/b/" gives "/a/"; "name" and "" have no separator and give "/".
  return (sep == std::string::npos ? std::string() : trimmed.substr(0, sep)) + "/";
}

std::string Directory::FromFilename(std::string_view path) { return Up(path); }

std::string Directory::Name(const std::string& path) { return BaseName(path); }

std::string Directory::BaseName(const std::string& path) {
  std::string folder = File::IsAFileName(path) ? Up(path) : path;
  // A missing "/a/b/c.txt" gives folder "/a/b/", trimmed to "/a/b", so the result is "b".
  return std::string(last_component(RemoveTrailingSlash(folder)));
}

std::string Directory::RemoveTrailingSlash(std::string_view path) {
  auto end = path.find_last_not_of("/\\");
  // "a//" gives "a"; "///" has nothing but separators and gives "".
  return std::string(end == std::string_view::npos ? std::string_view() : path.substr(0, end + 1));
}

}  // namespace qel::utilities
