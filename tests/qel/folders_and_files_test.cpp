/*
 * Checks the Directory and File helpers inside a fresh temporary folder that is the working folder
 * for each test, so relative paths resolve inside it. Directory covers creating, deleting, sizing,
 * listing, existence checks, a PowerShell-based check for Windows and the source folder. File
 * covers create, append, delete, read, exists and run. Files reuses the Folders fixture unchanged.
 * entry_size and sorted help compare sizes and listings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "qel/error.h"
#include "qel/shell/process.h"
#include "qel/utilities/directory.h"
#include "qel/utilities/file.h"
#include "scoped_process_state.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using qel::Platform;
using qel::utilities::Directory;
using qel::utilities::File;
using qel_test::read_text;
using qel_test::write_text;

namespace {

// The stat size of the entry itself. For a folder this is what the filesystem reports for the
// folder, which Directory::Size includes in its total.
std::uintmax_t entry_size(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return static_cast<std::uintmax_t>(st.st_size);
}

// Listing order is not fixed, so names are sorted before comparing.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class Folders : public ::testing::Test {
 protected:
  qel_test::TempFolder root;
  // Declared after root, so the folder exists before it becomes the working folder and outlives
  // the switch back.
  qel_test::ScopedWorkingFolder here{root.path()};
};

// A last component with a dot counts as a file, and its folder is returned: "out/report.txt" gives
// "out", and "data/release.d" gives "data". A trailing slash forces a folder, returned as written.
// A bare "file.txt" gives "" and creates nothing.
TEST_F(Folders, CreateEnsuresTheFolderAFileOrFolderPathNames) {
  struct Case {
    std::string path, returned;
    std::vector<std::string> made, not_made;
  } cases[] = {
      {"out/report.txt", "out", {"out"}, {"out/report.txt"}},
      {"out/sub", "out/sub", {"out/sub"}, {}},
      {"file.txt", "", {}, {"file.txt"}},
      {"data/release.d", "data", {"data"}, {"data/release.d"}},
      {"x/rel.d/", "x/rel.d/", {"x/rel.d"}, {}},
      {"deep/er/still", "deep/er/still", {"deep/er/still"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Directory::Create(c.path), c.returned) << c.path;
    for (const auto& m : c.made) EXPECT_TRUE(fs::is_directory(m)) << c.path << ": " << m;
    for (const auto& m : c.not_made) EXPECT_FALSE(fs::exists(m)) << c.path << ": " << m;
  }
  EXPECT_EQ(Directory::Create("out/sub"), "out/sub");  // existing: nothing to do
}

TEST_F(Folders, DeleteRemovesOnlyARealFolderTree) {
  write_text("tree/a/b/c.txt", "x");
  write_text(root / "plain.txt", "x");
  write_text("target/keep.txt", "x");
  fs::create_directory_symlink("target", "link");

  // Delete returns true when it removed a tree and false when nothing was there. A plain file
  // throws and is kept. A link to a folder returns false and its target's content stays.
  EXPECT_TRUE(Directory::Delete("tree"));
  EXPECT_FALSE(fs::exists("tree"));
  EXPECT_FALSE(Directory::Delete("tree"));
  EXPECT_THROW(Directory::Delete("plain.txt"), qel::Error);
  EXPECT_TRUE(fs::exists("plain.txt"));
  EXPECT_FALSE(Directory::Delete("link"));
  EXPECT_TRUE(fs::exists("target/keep.txt"));
}

TEST_F(Folders, SizeAddsFilesAndFoldersThroughLinksAndStopsAtCycles) {
  write_text("top/five", "12345");
  write_text("top/sub/seven", "1234567");
  fs::create_symlink("five", "top/file-link");      // counts the file again
  fs::create_directory_symlink("sub", "top/dir-link");  // counts the folder again
  fs::create_directory_symlink("..", "top/sub/up");  // leads back into the tree: nothing
  fs::create_symlink("missing", "top/dangling");      // leads nowhere: nothing
  ASSERT_EQ(::mkfifo("top/pipe", 0600), 0);           // neither file nor folder: nothing

  // The total is entry_size("top") + 5 (five) + sub + 5 (file-link) + sub (dir-link), where sub is
  // the folder's own size plus 7. The cycle, the dangling link and the pipe add 0.
  auto sub = entry_size("top/sub") + 7;
  EXPECT_EQ(Directory::Size("top"), entry_size("top") + 5 + sub + 5 + sub);
  EXPECT_THROW(Directory::Size("absent"), fs::filesystem_error);
}

TEST_F(Folders, ListingsSplitRegularFilesFromTheRest) {
  write_text("d/f.txt", "x");
  write_text("d/sub/g", "x");
  fs::create_symlink("f.txt", "d/file-link");
  fs::create_symlink("nowhere", "d/dangling");
  // List has every entry. ListFiles has regular files, a link to one included. ListDirs has the
  // rest, so the dangling link appears there.
  EXPECT_EQ(sorted(Directory::List("d")), (std::vector<std::string>{"dangling", "f.txt", "file-link", "sub"}));
  EXPECT_EQ(sorted(Directory::ListFiles("d")), (std::vector<std::string>{"f.txt", "file-link"}));
  EXPECT_EQ(sorted(Directory::ListDirs("d")), (std::vector<std::string>{"dangling", "sub"}));
  EXPECT_THROW(Directory::List("absent"), fs::filesystem_error);
}

TEST_F(Folders, ExistsIsTrueOnlyForFolders) {
  write_text(root / "f.txt", "x");
  fs::create_directory("d");
  EXPECT_TRUE(Directory::Exists("d"));
  EXPECT_FALSE(Directory::Exists("f.txt"));
  EXPECT_FALSE(Directory::Exists("absent"));
  // Asking for the extra check on Linux gives the same answer as the plain check.
  EXPECT_TRUE(Directory::Exists("d", true, Platform::Linux));  // no second opinion outside Windows
}

TEST_F(Folders, VerifyOnWindowsAsksPowerShellWithTheFolderAsOneLiteral) {
  // PowerShell cannot run here: a stand-in records its arguments and answers with a status.
  fs::create_directory("it's ‘odd’");
  // The script writes each argument on its own line to "<script>.args" and exits with the status
  // read from "<script>.status", so each ask sets the answer first.
  qel_test::write_script(root / "bin/powershell.exe",
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit $(cat \"$0.status\")\n");
  // Puts root/bin on the program search path for the rest of the test.
  qel_test::ScopedPath path(root / "bin");
  auto ask = [&](const std::string& status) {
    write_text(root / "bin/powershell.exe.status", status);
    return Directory::Exists("it's ‘odd’", true, Platform::Windows);
  };

  EXPECT_TRUE(ask("0"));
  // Inside the single-quoted literal each quote character is doubled, the typographic ones
  // included, so the whole name stays one argument.
  EXPECT_EQ(read_text(root / "bin/powershell.exe.args"),
            "-NoProfile\n-NonInteractive\n-Command\n"
            "if (Test-Path -LiteralPath 'it''s ‘‘odd’’') { exit 0 } else { exit 1 }\n");
  EXPECT_FALSE(ask("1"));
  fs::remove(root / "bin/powershell.exe");
  // When the program cannot be started, the folder is reported as missing rather than raising an
  // error.
  EXPECT_FALSE(Directory::Exists("it's ‘odd’", true, Platform::Windows));
}

// The module is linked into this test program, whatever folder the test runs in.
TEST_F(Folders, ThisSourceCodeDirectoryIsTheFolderOfTheProgramHoldingTheModule) {
  // The expected value is the running program's folder, read through /proc/self/exe, with one
  // trailing slash.
  EXPECT_EQ(Directory::ThisSourceCodeDirectory(), fs::canonical("/proc/self/exe").parent_path().generic_string() + "/");
}

class Files : public Folders {};

TEST_F(Files, CreateWritesTheWholeFileAndItsFolders) {
  // The std::string length keeps the embedded NUL. The second Create, with shorter content, must
  // replace the whole file.
  File::Create("a.d/b/c.txt", std::string("one\0two", 7));
  EXPECT_EQ(read_text("a.d/b/c.txt"), std::string("one\0two", 7));
  File::Create("a.d/b/c.txt", "short");
  EXPECT_EQ(File::Read("a.d/b/c.txt"), "short");
  File::Create("empty");
  EXPECT_TRUE(File::Exists("empty"));
  EXPECT_EQ(fs::file_size("empty"), 0u);
  // A folder standing at the target path gives std::system_error.
  EXPECT_THROW(File::Create("a.d/b", "x"), std::system_error);  // a folder is there
}

TEST_F(Files, AppendTextCreatesWhatIsMissingAndAppends) {
  // The first call creates the missing folders and the file, and the second adds to its end.
  File::AppendText("logs.d/run/log", "one\n");
  File::AppendText("logs.d/run/log", "two\n");
  EXPECT_EQ(File::Read("logs.d/run/log"), "one\ntwo\n");
}

TEST_F(Files, DeleteRemovesFilesAndLinksAndIgnoresEverythingElse) {
  write_text(root / "f.txt", "x");
  write_text("d/keep", "x");
  fs::create_symlink("d", "dir-link");
  // A folder is left alone, a link to a folder loses only the link, and a missing path is ignored;
  // none of these throws.
  File::Delete("f.txt");
  File::Delete("d");
  File::Delete("dir-link");
  File::Delete("absent");
  EXPECT_FALSE(fs::exists("f.txt"));
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status("dir-link")));
  EXPECT_TRUE(fs::exists("d/keep"));
}

TEST_F(Files, ReadAndExists) {
  write_text(root / "f.txt", "content");
  fs::create_directory("d");
  EXPECT_EQ(File::Read("f.txt"), "content");
  EXPECT_THROW(File::Read("absent"), std::system_error);
  EXPECT_TRUE(File::Exists("f.txt"));
  EXPECT_FALSE(File::Exists("d"));
  EXPECT_FALSE(File::Exists("absent"));
}

TEST_F(Files, RunStartsTheFileHereNotAProgramOnThePath) {
  qel_test::write_script(root / "ls", "echo ran > ran.txt\n");
  // The relative name runs the script in the working folder, which writes ran.txt there. A missing
  // file gives SpawnError.
  File::Run("ls");
  EXPECT_EQ(read_text("ran.txt"), "ran\n");
  EXPECT_THROW(File::Run("absent"), qel::SpawnError);
}
