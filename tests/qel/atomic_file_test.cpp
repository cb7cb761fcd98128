#include "qel/settings/atomic_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using qel::write_file_atomically;
using qel_test::read_text;
using qel_test::TempFolder;
using qel_test::write_text;

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

size_t entries_in(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WriteFileAtomically, NewFileGetsTheGivenPermissionsWhateverTheUmask) {
  TempFolder folder;
  mode_t old_mask = ::umask(0);
  write_file_atomically(folder / "a", "one");
  write_file_atomically(folder / "b", "two", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ::umask(old_mask);
  EXPECT_EQ(read_text(folder / "a"), "one");
  EXPECT_EQ(mode_of(folder / "a"), 0600u);
  EXPECT_EQ(mode_of(folder / "b"), 0640u);
  EXPECT_EQ(entries_in(folder.path()), 2u);
}

TEST(WriteFileAtomically, ReplacedFileKeepsItsPermissions) {
  TempFolder folder;
  write_text(folder / "settings.yml", "old content that is longer");
  fs::permissions(folder / "settings.yml", fs::perms(0644), fs::perm_options::replace);
  write_file_atomically(folder / "settings.yml", "new");
  EXPECT_EQ(read_text(folder / "settings.yml"), "new");
  EXPECT_EQ(mode_of(folder / "settings.yml"), 0644u);
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(WriteFileAtomically, ASymbolicLinkStaysAndItsTargetIsReplaced) {
  TempFolder folder;
  write_text(folder / "dotfiles/settings.yml", "old");
  fs::create_symlink("dotfiles/settings.yml", folder / "settings.yml");
  write_file_atomically(folder / "settings.yml", "new");
  EXPECT_TRUE(fs::is_symlink(folder / "settings.yml"));
  EXPECT_EQ(read_text(folder / "dotfiles/settings.yml"), "new");
}

TEST(WriteFileAtomically, MissingFolderIsAnErrorThatNamesTheFile) {
  TempFolder folder;
  try {
    write_file_atomically(folder / "missing/settings.yml", "x");
    FAIL();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_NE(std::string(e.what()).find("missing/settings.yml"), std::string::npos) << e.what();
  }
  EXPECT_EQ(entries_in(folder.path()), 0u);
}

}  // namespace
