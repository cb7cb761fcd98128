#pragma once
// File operations on path texts, and the rule that tells a file name from a folder name
// for paths that may not exist yet.
// Thread safety: safe as far as memory goes; two writers of one file are not coordinated.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qel::utilities {

class File {
 public:
  File() = delete;

  // Writes `data` as the whole file, creating the folder part first.
  static void Create(const std::string& path, std::string_view data = {});
  // An existing regular file: yes; anything else that exists: no; a trailing separator:
  // no; otherwise yes exactly when the last component holds a dot.
  static bool IsAFileName(const std::string& path);
  // True when the last component holds a dot anywhere (".bashrc" included).
  static bool HasExtension(std::string_view path);
  // The last component; empty when the path ends with a separator.
  static std::string Name(std::string_view path);
  static std::string Directory(std::string_view path);
  static std::string Read(const std::string& path);
  // Removes whatever non-folder entry is at the path; every error is ignored.
  static void Delete(const std::string& path);
  // The extension is the text from the last dot of the last component, provided that
  // something other than dots stands before it there (".bashrc" has none).
  static std::string RemoveExtension(std::string_view filename);
  static std::string Extension(std::string_view filename);
  // `newExt` carries its own dot.
  static std::string ChangeExtension(std::string_view path, std::string_view newExt);
  // Starts the file as a program without arguments and waits for it.
  static void Run(const std::string& path);
  static bool Exists(const std::string& path);

  // Download, FromURI and Unzip are part of the qel_transfer library (libcurl, libzip).
  using Progress = std::function<void(double)>;
  // Fetches the URL into `to` (a file, a folder, or empty for the URL's last path
  // component in the current folder) and returns the written path. With `overwrite`
  // false and a regular file already at the target, nothing is fetched.
  static std::optional<std::string> Download(const std::string& _from, const std::string& to = {},
                                             bool overwrite = true, const Progress& onUpdate = {});
  // Appends the text, creating the folder part and the file as needed.
  static void AppendText(const std::string& path, std::string_view text);
  // Writes the URL's whole body to `toPath` (whose folder must exist) and returns it.
  static std::string FromURI(const std::string& uri, const std::string& toPath);
  // Extracts the archive into the folder that holds it.
  static void Unzip(const std::string& path);
};

}  // namespace qel::utilities
