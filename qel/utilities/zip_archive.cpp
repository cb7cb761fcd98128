/*
 * Unpacks a zip archive into a folder and packs a folder tree into a new archive through libzip.
 * UnzipFile reduces each entry name with safe_components, makes its folders with folder_inside and
 * copies file entries with extract_entry. ZipDirectory has add_tree queue every regular file under
 * its relative name, then writes on close, or writes fixed empty-archive bytes when nothing was
 * added. Archive discards an unfinished archive on any early exit.
 */
#include "qel/utilities/zip_archive.h"

#include "qel/error.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "qel/utilities/atomic_file.h"
#include "qel/utilities/path_parts.h"

namespace fs = std::filesystem;

namespace qel::utilities {

namespace {

// Copies libzip's message for the code into the Error before zip_error_fini releases it.
Error zip_failure(const std::string& what, const std::string& path, int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  Error failure(what + " " + path + ": " + zip_error_strerror(&error));
  zip_error_fini(&error);
  return failure;
}

// The name's components that stay below the target folder.
std::vector<std::string> safe_components(std::string_view name) {
  std::vector<std::string> parts;
  // Splits on separators and drops empty, "." and ".." parts; "../a//b/" gives {"a", "b"}.
  while (!name.empty()) {
    std::size_t end = 0;
    while (end < name.size() && !is_separator(name[end])) ++end;
    auto part = name.substr(0, end);
    if (!part.empty() && part != "." && part != "..") parts.emplace_back(part);
    name.remove_prefix(end < name.size() ? end + 1 : end);
  }
  return parts;
}

// Creates the missing folders on the way; an existing link on the way could lead
// anywhere, so it ends the extraction instead.
fs::path folder_inside(const fs::path& root, const std::vector<std::string>& parts, std::size_t count,
                       std::string_view entry) {
  fs::path folder = root;
  for (std::size_t i = 0; i < count; ++i) {
    folder /= parts[i];
    // Only the first count parts are folders; symlink_status inspects a link itself rather than
    // where it points.
    auto status = fs::symlink_status(folder);
    if (fs::is_symlink(status)) {
      throw Error("Archive entry " + std::string(entry) + " would be written through the link " + folder.string());
    }
    if (!fs::exists(status)) fs::create_directory(folder);
  }
  return folder;
}

void extract_entry(zip_t* archive, zip_uint64_t index, const fs::path& target, const std::string& name) {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive, index, 0), zip_fclose);
  if (!entry) throw Error("Cannot read archive entry " + name + ": " + zip_strerror(archive));
  std::error_code ec;
  // A link at the file's own place is removed first, so fopen creates a file rather than writing
  // through it.
  if (fs::is_symlink(fs::symlink_status(target, ec))) fs::remove(target);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(target.c_str(), "wb"), std::fclose);
  if (!out) throw std::system_error(errno, std::generic_category(), "Cannot create " + target.string());
  char buffer[1 << 16];
  while (true) {
    auto n = zip_fread(entry.get(), buffer, sizeof buffer);
    if (n < 0) throw Error("Cannot read archive entry " + name + ": " + zip_file_strerror(entry.get()));
    if (n == 0) break;
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), out.get()) != static_cast<std::size_t>(n)) {
      throw std::system_error(errno, std::generic_category(), "Cannot write " + target.string());
    }
  }
  // Releasing first keeps the unique_ptr from closing again, and fclose reports late write errors.
  if (std::fclose(out.release()) != 0) throw std::system_error(errno, std::generic_category(), "Cannot write " + target.string());
}

struct ZipCloser {
  // Discards without writing, so an archive abandoned by an exception leaves the file on disk as
  // it was.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

Archive open_archive(const std::string& path, int flags) {
  int code = 0;
  Archive archive(zip_open(path.c_str(), flags, &code));
  if (!archive) throw zip_failure("Cannot open archive", path, code);
  return archive;
}

// Top-down like a walk of the tree: a folder's files, then its subfolders. Links to
// files are stored as the file; links to folders are not followed.
void add_tree(zip_t* archive, const fs::path& folder, const std::string& prefix) {
  std::vector<fs::path> subfolders;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code ec;
    std::string name = prefix + entry.path().filename().string();
    // status follows links, so a link to a file is stored with the file's contents under the
    // link's name.
    if (fs::is_regular_file(entry.status(ec))) {
      zip_source_t* source = zip_source_file(archive, entry.path().c_str(), 0, -1);
      if (!source) throw Error("Cannot add " + entry.path().string() + ": " + zip_strerror(archive));
      // ZIP_FL_OVERWRITE replaces an entry of the same name; the file itself is read only when the
      // archive is closed.
      auto index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      if (index < 0) {
        // libzip takes over the source only when the add succeeds.
        zip_source_free(source);
        throw Error("Cannot add " + entry.path().string() + ": " + zip_strerror(archive));
      }
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    } else if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
      subfolders.push_back(entry.path());
    }
  }
  // Subfolders come after the loop, so a folder's files precede them; a/b.txt gets the name
  // "a/b.txt".
  for (const auto& sub : subfolders) add_tree(archive, sub, prefix + sub.filename().string() + "/");
}

// What an archive without entries consists of: only the end-of-directory record.
constexpr std::string_view kEmptyArchive{"PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22};

}  // namespace

void UnzipFile(const std::string& inPath, const std::string& outPath) {
  if (!fs::is_directory(outPath)) throw Error("Not an existing folder: " + outPath);
  if (!fs::exists(inPath)) throw Error("No such archive: " + inPath);
  auto archive = open_archive(inPath, ZIP_RDONLY);
  fs::path root(outPath);
  auto count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    if (!raw) throw Error("Cannot read archive " + inPath + ": " + zip_strerror(archive.get()));
    std::string name(raw);
    auto parts = safe_components(name);
    // Names such as "/" or ".." leave no parts and are skipped.
    if (parts.empty()) continue;
    bool is_folder = is_separator(name.back());
    // A trailing separator marks a folder entry, which creates all its parts; for "x/y.txt" only
    // root/x is made and root/x/y.txt written.
    auto folder = folder_inside(root, parts, is_folder ? parts.size() : parts.size() - 1, name);
    if (!is_folder) extract_entry(archive.get(), index, folder / parts.back(), name);
  }
}

std::string ZipDirectory(const std::string& inPath, const std::string& outFile) {
  if (!fs::is_directory(inPath)) throw Error("Not a folder: " + inPath);
  // ZIP_TRUNCATE starts empty even where outFile already holds an archive.
  auto archive = open_archive(outFile, ZIP_CREATE | ZIP_TRUNCATE);
  add_tree(archive.get(), inPath, "");
  if (zip_get_num_entries(archive.get(), 0) == 0) {
    // libzip removes the file when closing an archive without entries.
    write_file_atomically(outFile, kEmptyArchive, std::nullopt);
    return outFile;
  }
  if (zip_close(archive.get()) != 0) throw Error("Cannot write archive " + outFile + ": " + zip_strerror(archive.get()));
  // A successful zip_close frees the handle, so release keeps ZipCloser from discarding it; on
  // failure it stays open and is discarded.
  archive.release();
  return outFile;
}

}  // namespace qel::utilities
