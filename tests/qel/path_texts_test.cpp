/*
 * Checks the pure string functions of Directory, File and Path on sample paths. It also checks the
 * rule that decides whether a name is a file, run inside a temporary working folder that holds a
 * file, a folder with a dot and a symbolic link. Both slash and backslash count as separators when
 * a path is split. Up keeps earlier backslashes as they are and ends its result with a forward
 * slash.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "qel/utilities/directory.h"
#include "qel/utilities/file.h"
#include "qel/utilities/path.h"
#include "scoped_process_state.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using qel::Platform;
using qel::utilities::Directory;
using qel::utilities::File;
using qel::utilities::Path;

struct TextCase {
  std::string in;
  std::string out;
};

// Up and FromFilename drop trailing separators and the last component and return the parent with
// one trailing slash. A lone name or "/" gives "/". Example: "/a/b/c//\\" loses "\\", "//" and "c"
// to give "/a/b/", and "a\\b\\c" gives "a\\b/".
TEST(PathTexts, UpAndRemoveTrailingSlash) {
  for (const auto& c : std::vector<TextCase>{{"/a/b/c", "/a/b/"},
                                             {"/a/b/c/", "/a/b/"},
                                             {"/a/b/c.txt", "/a/b/"},
                                             {"/a/b/c//\\", "/a/b/"},
                                             {"/", "/"},
                                             {"c", "/"},
                                             {"a\\b\\c", "a\\b/"}}) {
    EXPECT_EQ(Directory::Up(c.in), c.out) << c.in;
    EXPECT_EQ(Directory::FromFilename(c.in), c.out) << c.in;
  }
  // Every trailing slash or backslash is removed, so "///" becomes an empty string.
  for (const auto& c : std::vector<TextCase>{{"/a/b//\\/", "/a/b"}, {"/a/b", "/a/b"}, {"///", ""}, {"", ""}}) {
    EXPECT_EQ(Directory::RemoveTrailingSlash(c.in), c.out) << c.in;
  }
}

// The result is Up of the path plus the platform's separator plus the new name. The slash that
// ends Up's result stays, so Linux gives "/a/b/" + "/" + "d" and Windows gives "/a/b/" + "\\" +
// "d".
TEST(PathTexts, WithDifferentNameUsesThePlatformsSeparator) {
  EXPECT_EQ(Directory::WithDifferentName("/a/b/c", "d", Platform::Linux), "/a/b//d");
  EXPECT_EQ(Directory::WithDifferentName("/a/b/c/", "d", Platform::MacOS), "/a/b//d");
  EXPECT_EQ(Directory::WithDifferentName("/a/b/c", "d", Platform::Windows), "/a/b/\\d");
}

// Extension is the part of the final name from its last dot, except that a leading dot as in
// ".profile" or "..x" yields none, and "a." yields ".". HasExtension is looser: any dot in the
// final name counts, a leading one included. A dot only in a folder name, as in "dir.d/Makefile",
// does not count.
TEST(PathTexts, NameExtensionAndTheirLooserCousin) {
  struct Case {
    std::string path, name, extension, without;
    bool has_extension;
  } cases[] = {
      {"/a/b.txt", "b.txt", ".txt", "/a/b", true},
      {"x/archive.tar.gz", "archive.tar.gz", ".gz", "x/archive.tar", true},
      {"x/.profile", ".profile", "", "x/.profile", true},
      {".bashrc", ".bashrc", "", ".bashrc", true},
      {"..x", "..x", "", "..x", true},
      {"a.", "a.", ".", "a", true},
      {"dir.d/Makefile", "Makefile", "", "dir.d/Makefile", false},
      {"/a/", "", "", "/a/", false},
      {"a\\b.c", "b.c", ".c", "a\\b", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(File::Name(c.path), c.name) << c.path;
    EXPECT_EQ(File::Extension(c.path), c.extension) << c.path;
    EXPECT_EQ(File::RemoveExtension(c.path), c.without) << c.path;
    EXPECT_EQ(File::HasExtension(c.path), c.has_extension) << c.path;
  }
  // With no extension to replace, as for ".profile", the new one is appended.
  EXPECT_EQ(File::ChangeExtension("form.ui", ".txt"), "form.txt");
  EXPECT_EQ(File::ChangeExtension("x/.profile", ".bak"), "x/.profile.bak");
  EXPECT_EQ(File::Directory("/a/b/c.txt"), "/a/b/");
}

// Each run of one separator character collapses to one, including the "//" after "http:", while a
// mixed run such as "/\\" is left alone. The vector overload cleans each element.
TEST(PathTexts, CleanCollapsesDoubledSeparators) {
  for (const auto& c : std::vector<TextCase>{{"a//b///c", "a/b/c"},
                                             {"", ""},
                                             {"http://host//x", "http:/host/x"},
                                             {"\\\\server\\\\share", "\\server\\share"},
                                             {"\\\\\\", "\\"},
                                             {"a/\\b", "a/\\b"}}) {
    EXPECT_EQ(Path::Clean(c.in), c.out) << c.in;
  }
  EXPECT_EQ(Path::Clean({"a//b", "c\\\\d"}), (std::vector<std::string>{"a/b", "c\\d"}));
}

TEST(PathTexts, PathMembersNameItsParts) {
  Path p("/a/b/c.tar.gz");
  EXPECT_EQ(p.str(), "/a/b/c.tar.gz");
  EXPECT_EQ(p.directory(), "/a/b/");
  EXPECT_EQ(p.extension(), ".gz");
  EXPECT_EQ(p.name(), "c.tar.gz");
  // base is the full path minus the last extension, so only ".gz" is removed.
  EXPECT_EQ(p.base(), "/a/b/c.tar");
}

// Whether a path names a file depends on what exists there, so these run in a real tree.
class FileNameRule : public ::testing::Test {
 protected:
  // Creates an existing file without a dot, an existing folder with a dot and a link to the file,
  // so that the on-disk rule can be told apart from the text rule.
  void SetUp() override {
    qel_test::write_text(root / "notes", "existing file without a dot");
    fs::create_directories(root / "data.d");
    fs::create_symlink(root / "notes", root / "link-to-file");
  }
  qel_test::TempFolder root;
  // Declared after root, so it is destroyed first and restores the working folder before the
  // temporary tree is removed.
  qel_test::ScopedWorkingFolder here{root.path()};
};

// Whatever exists at the path decides first. Otherwise a trailing separator means a folder, and a
// dot in the last component means a file. An empty path is not a file.
TEST_F(FileNameRule, DecidesByWhatExistsThenByTheText) {
  struct Case {
    std::string path;
    bool is_file;
  } cases[] = {
      {"notes", true},          // an existing regular file, dot or not
      {"link-to-file", true},   // links are followed
      {"data.d", false},        // an existing folder, dot or not
      {"missing", false},       // no dot: taken as a folder
      {"missing.txt", true},    // a dot: taken as a file
      {"release.d", true},      // a folder yet to be made still reads as a file
      {"x/", false},
      {"x.d\\", false},
      {"a.b/c", false},         // only the last component counts
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(File::IsAFileName(c.path), c.is_file) << c.path;
}

// BaseName gives the last folder's name: for a file path, its folder's. "data.d" exists as a
// folder, so it is kept. "top/notes.d" does not exist and reads as a file by its dot, so Name
// gives "top".
TEST_F(FileNameRule, BaseNameOfAFileIsItsFoldersName) {
  EXPECT_EQ(Directory::BaseName("/a/b/"), "b");
  EXPECT_EQ(Directory::BaseName("/a/b/c.txt"), "b");
  EXPECT_EQ(Directory::BaseName("data.d"), "data.d");
  EXPECT_EQ(Directory::Name("top/notes.d"), "top");
}
