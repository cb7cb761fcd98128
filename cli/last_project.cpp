#include "cli/last_project.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "cli/config.h"
#include "qel/utilities/atomic_file.h"
#include "qel/utilities/bounded_read.h"
#include "qel/utilities/utf8_path.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

// Only a regular file of its own counts: a link planted there is replaced, and a FIFO is
// not waited on.
bool holds(const fs::path& file, const std::string& text) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return false;
  try {
    auto content = qel::utilities::read_file_prefix(file, text.size());
    return content && content->whole && content->text == text;
  } catch (const qel::utilities::UnreadFile&) {
    return false;
  }
}

}  // namespace

fs::path PROJECTS_CACHE_DIR() {
#ifdef _WIN32
  const char* local = std::getenv("LOCALAPPDATA");
  if (!local || !*local) throw std::runtime_error("LOCALAPPDATA is not set");
  return qel::utilities::utf8_path(local) / "projects";
#else
  const fs::path home = home_folder();
  if (home.empty()) throw std::runtime_error("no home folder (HOME is not set)");
  return home / ".cache" / "projects";
#endif
}

void _cache_last_project(const fs::path& dir) {
  const fs::path folder = PROJECTS_CACHE_DIR();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error("cannot create " + folder.string() + ": " + ec.message());
  const fs::path last = folder / "last";
  const std::string text = fs::absolute(dir).string();
  // Commands mostly run again and again in one project. Replacing a file makes the file
  // system flush it, which costs more than the rest of a dispatch; the same text stays.
  if (holds(last, text)) return;
  qel::utilities::write_file_atomically(last, text);
}

void _record_last_project(const fs::path& dir) {
  try {
    _cache_last_project(dir);
  } catch (const std::exception& e) {
    std::cerr << "Warning: cannot record the last project: " << e.what() << '\n';
  }
}

}  // namespace cli
