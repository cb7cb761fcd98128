/*
 * Checks write_file_atomically and the streaming AtomicFile: content reaches the target only when
 * the write completes, and a failed or abandoned write leaves the earlier file and no extra folder
 * entry. Permissions follow fixed rules. A new file gets the given mode whatever the umask, or the
 * umask's result when std::nullopt is passed. A replaced file keeps its mode unless
 * ExistingPerms::replace is passed. Counting folder entries is how each test shows no temporary
 * file was left. ScopedUmask puts the process umask back at scope end, so one test's mask cannot
 * change the modes another sees.
 */
#include "qel/utilities/atomic_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using qel::utilities::AtomicFile;
using qel::utilities::ExistingPerms;
using qel::utilities::kPrivateFilePerms;
using qel::utilities::write_file_atomically;
using qel_test::read_text;
using qel_test::TempFolder;
using qel_test::write_text;

// Keeps the permission bits plus setuid, setgid and sticky (07777). It returns 0 when stat fails,
// so a missing file fails any comparison with a nonzero expected mode.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Counts only the folder's direct entries. Tests compare this with the number of files they made,
// to show no temporary file remains beside the target.
size_t entries_in(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// umask returns the previous mask, which is saved here and restored in the destructor. The mask is
// process-wide, so leaving it changed would alter the modes seen by later tests.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// With umask 0 the default call gives 0600, and with umask 077 the explicit 0644 still comes out
// whole. An explicit mode is therefore not reduced by the umask.
TEST(WriteFileAtomically, NewFileGetsTheGivenPermissionsWhateverTheUmask) {
  TempFolder folder;
  {
    ScopedUmask open_mask(0);
    // Leaving the permissions argument out is not the same as passing std::nullopt. Here the file
    // ends up 0600 even with umask 0, while the next test's std::nullopt follows the umask.
    write_file_atomically(folder / "a", "one");
    write_file_atomically(folder / "b", "two", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  {
    ScopedUmask strict_mask(077);
    write_file_atomically(folder / "c", "three", fs::perms(0644));
  }
  EXPECT_EQ(read_text(folder / "a"), "one");
  EXPECT_EQ(mode_of(folder / "a"), 0600u);
  EXPECT_EQ(mode_of(folder / "b"), 0640u);
  EXPECT_EQ(mode_of(folder / "c"), 0644u);
  EXPECT_EQ(entries_in(folder.path()), 3u);
}

TEST(WriteFileAtomically, WithoutPermissionsANewFileFollowsTheUmask) {
  TempFolder folder;
  // 0640 is 0666 with the 027 bits cleared. AtomicFile without a mode gets the same result as an
  // explicit std::nullopt.
  ScopedUmask mask(027);
  write_file_atomically(folder / "config.json", "{}", std::nullopt);
  AtomicFile streamed(folder / "download.bin");
  streamed.commit();
  EXPECT_EQ(mode_of(folder / "config.json"), 0640u);
  EXPECT_EQ(mode_of(folder / "download.bin"), 0640u);
}

// The old content is longer than the new, so any leftover tail would show in the read-back. The
// single folder entry shows no temporary remains.
TEST(WriteFileAtomically, ReplacedFileKeepsItsPermissions) {
  TempFolder folder;
  write_text(folder / "settings.yml", "old content that is longer");
  fs::permissions(folder / "settings.yml", fs::perms(0644), fs::perm_options::replace);
  write_file_atomically(folder / "settings.yml", "new");
  EXPECT_EQ(read_text(folder / "settings.yml"), "new");
  EXPECT_EQ(mode_of(folder / "settings.yml"), 0644u);
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(WriteFileAtomically, ReplacingThePermissionsMakesAnOpenFilePrivate) {
  TempFolder folder;
  write_text(folder / "settings.yml", "token: old");
  fs::permissions(folder / "settings.yml", fs::perms(0644), fs::perm_options::replace);
  // ExistingPerms::replace makes the given private mode win over the 0644 the file already had.
  // Without it, as in the test above, the old mode would be kept.
  write_file_atomically(folder / "settings.yml", "token: new", kPrivateFilePerms, ExistingPerms::replace);
  EXPECT_EQ(read_text(folder / "settings.yml"), "token: new");
  EXPECT_EQ(mode_of(folder / "settings.yml"), 0600u);
}

TEST(WriteFileAtomically, ASymbolicLinkIsReplacedAndWhatItPointsAtIsNeverWritten) {
  TempFolder folder;
  ScopedUmask mask(022);
  write_text(folder / "elsewhere/victim", "keep");
  fs::permissions(folder / "elsewhere/victim", fs::perms(0644), fs::perm_options::replace);
  struct Case {
    std::string link_to;
    std::optional<fs::perms> new_file_perms;
    unsigned mode;
  };
  // The third case points at a target that does not exist. The write must replace the link without
  // creating that missing file.
  const std::vector<Case> cases{
      {"elsewhere/victim", kPrivateFilePerms, 0600u},
      // The mode of a link says nothing of the file: a new file's mode, not the victim's.
      {"elsewhere/victim", std::nullopt, 0644u},
      {"elsewhere/missing", kPrivateFilePerms, 0600u},
  };
  for (const auto& [link_to, perms, mode] : cases) {
    // Drops the regular file the previous case left, so create_symlink can make the link. On the
    // first pass nothing is there and remove just returns false.
    fs::remove(folder / "last");
    fs::create_symlink(link_to, folder / "last");
    write_file_atomically(folder / "last", "/work", perms);
    EXPECT_FALSE(fs::is_symlink(folder / "last")) << link_to;
    EXPECT_EQ(read_text(folder / "last"), "/work") << link_to;
    EXPECT_EQ(mode_of(folder / "last"), mode) << link_to;
  }
  EXPECT_EQ(read_text(folder / "elsewhere/victim"), "keep");
  EXPECT_EQ(mode_of(folder / "elsewhere/victim"), 0644u);
  EXPECT_FALSE(fs::exists(folder / "elsewhere/missing"));
  // Only the victim is in the folder, so no file was created beside either link target.
  EXPECT_EQ(entries_in(folder / "elsewhere"), 1u);
}

// A missing parent folder gives a std::system_error with the no_such_file_or_directory code and
// the path in its message. Zero entries afterwards shows no temporary was made in the root either.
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

// Several write calls build one file. Before commit the target still reads "earlier", and
// afterwards it holds exactly the concatenated pieces.
TEST(AtomicFile, StreamedPiecesBecomeTheFileOnlyAtCommit) {
  TempFolder folder;
  write_text(folder / "pkg.tar.gz", "earlier");
  {
    AtomicFile file(folder / "pkg.tar.gz");
    file.write("first ");
    file.write(std::string(100000, 'x'));
    EXPECT_EQ(read_text(folder / "pkg.tar.gz"), "earlier");
    file.commit();
  }
  EXPECT_EQ(read_text(folder / "pkg.tar.gz"), "first " + std::string(100000, 'x'));
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

// Both objects are destroyed without commit. The existing target keeps its content, and the new
// name never appears.
TEST(AtomicFile, AbandonedWriteLeavesTheTargetAndNoTemporaryFile) {
  TempFolder folder;
  write_text(folder / "config.json", "{\"kept\": true}");
  {
    AtomicFile file(folder / "config.json");
    file.write("{\"half");
  }
  {
    AtomicFile file(folder / "new.json");
    file.write("{}");
  }
  EXPECT_EQ(read_text(folder / "config.json"), "{\"kept\": true}");
  EXPECT_FALSE(fs::exists(folder / "new.json"));
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

// A write the system refuses half-way (here: over the file size limit) is an error that
// names the file, and the earlier file stays whole.
TEST(AtomicFile, FailedWriteIsAnErrorAndKeepsTheEarlierFile) {
  // The file exists before the write, so the test can show the failed replacement leaves it whole.
  TempFolder folder;
  write_text(folder / "settings.yml", "earlier");
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignoring it makes the
  // write fail with an error instead, which the code must turn into a std::system_error.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered, to 4096 bytes, below the 10000 bytes written, so the write
  // fails part way through.
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  try {
    write_file_atomically(folder / "settings.yml", std::string(10000, 'x'));
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_too_large);
    EXPECT_NE(std::string(e.what()).find("settings.yml"), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(read_text(folder / "settings.yml"), "earlier");
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

}  // namespace
