/*
 * Implements File's reading, writing and name rules on top of C stdio and std::filesystem. Both
 * writers first call create_folder_part, then write_to, which opens through open_file; that handle
 * closes itself unless it is released. extension_start holds the single rule shared by
 * RemoveExtension, Extension and ChangeExtension. Failed opens, writes and reads throw
 * std::system_error carrying errno.
 */
#include "qel/utilities/file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "qel/shell/process.h"
#include "qel/utilities/directory.h"
#include "qel/utilities/path_parts.h"

namespace fs = std::filesystem;

namespace qel::utilities {

namespace {

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FileHandle open_file(const std::string& path, const char* mode) {
  // fclose is the deleter, so the file is closed on every way out, including a throw.
  FileHandle f(std::fopen(path.c_str(), mode), std::fclose);
  if (!f) throw std::system_error(errno, std::generic_category(), "Cannot open " + path);
  return f;
}

void write_to(const std::string& path, std::string_view data, const char* mode) {
  auto f = open_file(path, mode);
  // An empty view may hold no buffer at all, and fwrite's buffer must never be null.
  const bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), f.get()) == data.size();
  // release hands the FILE to fclose, so the deleter cannot close it twice. fclose flushes
  // buffered data, so a full disk may only show up here. When the write falls short, the handle is
  // still owned and the deleter closes it.
  if (!written || std::fclose(f.release()) != 0) {
    throw std::system_error(errno, std::generic_category(), "Cannot write " + path);
  }
}

// The folder part is wanted as a folder whatever its own name looks like.
void create_folder_part(const std::string& path) {
  auto folder = folder_part(path);
  // folder_part is empty for a bare name; create_directories throws filesystem_error when it
  // fails.
  if (!folder.empty()) fs::create_directories(folder);
}

std::optional<std::size_t> extension_start(std::string_view path) {
  auto name = last_component(path);
  auto dot = name.rfind('.');
  // A dot counts only when a non-dot character stands before it in the last component, so a dot in
  // a folder name never counts. "file." still gets the extension ".".
  if (dot == std::string_view::npos || name.find_first_not_of('.') >= dot) return std::nullopt;
  // In "dir.v2/archive.tar.gz" (21 bytes) the name is 14 bytes with its last dot at 11, giving
  // start 18 and extension ".gz".
  return path.size() - name.size() + dot;
}

}  // namespace

void File::Create(const std::string& path, std::string_view data) {
  create_folder_part(path);
  write_to(path, data, "wb");
}

bool File::IsAFileName(const std::string& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  // status follows links, so a link to a regular file counts as a file.
  if (fs::is_regular_file(status)) return true;
  // An existing folder is not a file name even with a dot, as in "v1.2".
  if (fs::exists(status)) return false;
  if (!path.empty() && is_separator(path.back())) return false;
  // "notes" gives false; "notes.txt" gives true.
  return last_component(path).find('.') != std::string_view::npos;
}

bool File::HasExtension(std::string_view path) { return last_component(path).find('.') != std::string_view::npos; }

std::string File::Name(std::string_view path) { return std::string(last_component(path)); }

std::string File::Directory(std::string_view path) { return utilities::Directory::FromFilename(path); }

std::string File::Read(const std::string& path) {
  auto f = open_file(path, "rb");
  std::string content;
  char buffer[1 << 16];
  while (auto n = std::fread(buffer, 1, sizeof buffer, f.get())) content.append(buffer, n);
  // fread returns 0 both at the end and on an error; ferror tells the two apart.
  if (std::ferror(f.get())) throw std::system_error(errno, std::generic_category(), "Cannot read " + path);
  return content;
}

void File::Delete(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is removed as a link while a real
  // folder is kept.
  if (!fs::is_directory(fs::symlink_status(path, ec))) fs::remove(path, ec);
}

std::string File::RemoveExtension(std::string_view filename) {
  return std::string(filename.substr(0, extension_start(filename).value_or(filename.size())));
}

std::string File::Extension(std::string_view filename) {
  auto start = extension_start(filename);
  return start ? std::string(filename.substr(*start)) : std::string();
}

std::string File::ChangeExtension(std::string_view path, std::string_view newExt) {
  // "a/b.txt" with ".md" gives "a/b.md"; ".bashrc" with ".bak" gives ".bashrc.bak".
  return RemoveExtension(path) + std::string(newExt);
}

void File::Run(const std::string& path) {
  // A bare name means the file here, not a program of the same name on the search path.
  bool bare = last_component(path).size() == path.size();
  // "tool" runs as "./tool"; "bin/tool" runs unchanged. The exit status is not checked, and
  // anything run_process throws reaches the caller.
  run_process({.argv = {bare ? "./" + path : path}});
}

bool File::Exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void File::AppendText(const std::string& path, std::string_view text) {
  create_folder_part(path);
  // "ab" creates the file when it is absent and always writes at its end.
  write_to(path, text, "ab");
}

}  // namespace qel::utilities
