#pragma once
// Zip archives: extracting one into a folder and packing a folder tree into one.
// Thread safety: safe for distinct archives and folders.

#include <string>

namespace qel::utilities {

// Extracts every entry below `outPath`, which must be an existing folder; `inPath` must
// exist. Entry names never lead outside `outPath`: separators at the start and "." and
// ".." components are dropped ("../evil" lands in `outPath`/evil), and an entry is
// refused rather than written through a symbolic link on its way.
void UnzipFile(const std::string& inPath, const std::string& outPath);

// Packs every regular file below the folder `inPath` under its relative path (forward
// slashes), DEFLATE at the default level, into a new archive at `outFile`, which
// replaces any earlier one. Empty folders are not stored. Returns `outFile`.
std::string ZipDirectory(const std::string& inPath, const std::string& outFile);

}  // namespace qel::utilities
