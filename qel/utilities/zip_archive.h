#pragma once
// Zip archives: extracting one into a folder and packing a folder tree into one.
// Thread safety: safe for distinct archives and folders.

#include <string>

namespace qel::utilities {

// Extracts every entry below `outPath`, which must be an existing folder; `inPath` must
// exist. Entry names never lead outside `outPath`: separators at the start and "." and
// ".." components are dropped ("../evil" lands in `outPath`/evil), and an entry is
// refused rather than written through a symbolic link on its way. Throws qel::Error for a
// missing or unreadable archive or a refused entry, std::system_error when a file cannot be
// written, and std::filesystem::filesystem_error when a folder on the way cannot be made.
void UnzipFile(const std::string& inPath, const std::string& outPath);

// Packs every regular file below the folder `inPath` under its relative path (forward
// slashes), DEFLATE at the default level, into a new archive at `outFile`, which
// replaces any earlier one. Empty folders are not stored. Returns `outFile`. Throws
// qel::Error when the folder is missing or the archive cannot be made or written, and
// std::filesystem::filesystem_error when a folder of the tree cannot be listed.
std::string ZipDirectory(const std::string& inPath, const std::string& outFile);

}  // namespace qel::utilities
