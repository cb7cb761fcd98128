// File's downloads and archive extraction. They live apart from the rest of File, in the
// library that links libcurl and libzip, so that programs that only read and write files
// load neither.

#include "qel/error.h"
#include "qel/utilities/file.h"

#include <filesystem>
#include <stdexcept>

#include "qel/utilities/http_get.h"
#include "qel/utilities/path_parts.h"
#include "qel/utilities/zip_archive.h"

namespace fs = std::filesystem;

namespace qel::utilities {

namespace {

// The last path component of a URL, without query or fragment.
std::string url_file_name(const std::string& url) {
  std::string_view rest(url);
  rest = rest.substr(0, rest.find_first_of("?#"));
  auto scheme = rest.find("://");
  auto path_start = rest.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  auto name = path_start == std::string_view::npos ? std::string_view() : rest.substr(rest.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") throw Error("Cannot tell a file name from the address " + url);
  return std::string(name);
}

}  // namespace

std::optional<std::string> File::Download(const std::string& _from, const std::string& to, bool overwrite,
                                          const Progress& onUpdate) {
  std::error_code ec;
  std::string target = to;
  if (to.empty()) {
    target = url_file_name(_from);
  } else if (is_separator(to.back()) || fs::is_directory(to, ec)) {
    target = (fs::path(to) / url_file_name(_from)).string();
  }
  if (!overwrite && fs::is_regular_file(target, ec)) return std::nullopt;
  http_get_to_file({.url = _from, .onProgress = onUpdate}, target);
  return target;
}

std::string File::FromURI(const std::string& uri, const std::string& toPath) {
  http_get_to_file({.url = uri}, toPath);
  return toPath;
}

void File::Unzip(const std::string& path) {
  auto folder = folder_part(path);
  UnzipFile(path, folder.empty() ? "." : folder);
}

}  // namespace qel::utilities
