#pragma once
// Folder operations on path texts. Folder paths produced here end with "/".
// Thread safety: safe as far as memory goes; the file system is shared as ever.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qel/shell/platform.h"

namespace qel::utilities {

class Directory {
 public:
  Directory() = delete;

  // Names of the folder's entries, in the order the system lists them.
  static std::vector<std::string> List(const std::string& path);
  // The entries whose "is a regular file" test (links followed) equals `actuallyFiles`.
  static std::vector<std::string> ListDirs(const std::string& path, bool actuallyFiles = false);
  static std::vector<std::string> ListFiles(const std::string& path);

  // `Up` of the path, the platform's separator, then the new name ("/a/b/" + "/" + "d").
  static std::string WithDifferentName(std::string_view path, std::string_view newDirName,
                                       Platform platform = host_platform());

  // Ensures the folder (for a path that names a file: its folder part) exists, creating
  // every missing level, and returns that folder path.
  static std::string Create(const std::string& path);
  // Removes a folder tree. False when nothing is there or removal fails; throws
  // qel::Error when the path exists but is not a folder.
  static bool Delete(const std::string& path);
  // The folder entry's size plus, recursively, its files and folders (links followed;
  // a link that leads back into a folder being counted adds nothing). A folder that cannot
  // be listed, or a missing path, throws std::filesystem::filesystem_error.
  static std::uintmax_t Size(const std::string& path);
  // True for an existing folder. With `verify` on Windows, PowerShell must confirm it too.
  static bool Exists(const std::string& path, bool verify = false, Platform platform = host_platform());
  // The folder of the program file (executable or shared library) that holds the
  // library's utilities module, found at run time; "/" where the system cannot say.
  static std::string ThisSourceCodeDirectory();

  // Parent folder text: trailing separators dropped, text before the last separator, "/".
  static std::string Up(std::string_view path);
  static std::string FromFilename(std::string_view path);
  // The folder's own name; a path that names a file gives the name of its folder.
  static std::string Name(const std::string& path);
  static std::string BaseName(const std::string& path);
  // Strips every trailing "/" and "\".
  static std::string RemoveTrailingSlash(std::string_view path);
};

}  // namespace qel::utilities
