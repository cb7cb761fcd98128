/*
 * Helpers for recipe steps: checking that input files exist, turning a step's exit status into a
 * printed error, and copying or writing files and folder trees. The checks print to standard
 * output; the copy and write helpers let filesystem errors escape as exceptions.
 */
#include "cli/recipe_files.h"

#include <filesystem>
#include <iostream>

#include "qel/utilities/file.h"

namespace fs = std::filesystem;

namespace cli {

// Stops at the first path that is not a regular file (missing, a folder, or unreadable), naming
// only that one.
bool _inputs_present(std::initializer_list<std::string_view> paths) {
  std::error_code ec;
  for (std::string_view path : paths) {
    if (!fs::is_regular_file(fs::path(path), ec)) {
      std::cout << "Error: missing " << path << '\n';
      return false;
    }
  }
  return true;
}

// No status counts as success, like zero; status 2 prints the line and returns 2.
int _step_failure(const std::string& line, std::optional<int> status) {
  if (status.value_or(0) == 0) return 0;
  std::cout << "Error: " << line << " failed (exit status " << *status << ")" << std::endl;
  return *status;
}

void _copy_file(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void _copy_tree(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = fs::path(to) / entry.path().lexically_relative(from);
    // symlink_status sees a link in the target as itself, not as what it points to.
    fs::file_status existing = fs::symlink_status(target);
    // Whatever file or link stands in the way goes first: writing through an old link would
    // change the file it points to instead.
    bool replaceable = fs::is_symlink(existing) || fs::is_regular_file(existing);
    if (entry.is_symlink()) {
      if (replaceable) fs::remove(target);
      fs::copy_symlink(entry.path(), target);
    } else if (entry.is_directory()) {
      // An existing real folder is kept and merged into.
      if (fs::is_symlink(existing)) fs::remove(target);
      fs::create_directories(target);
    } else {
      if (replaceable) fs::remove(target);
      fs::copy_file(entry.path(), target);
    }
  }
}

// The execute bits are added to the mode creation gave.
void _write_file(const std::string& path, std::string_view text, bool executable) {
  qel::utilities::File::Create(path, text);
  if (executable)
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
}

}  // namespace cli
