/*
 * Tests `ZipDirectory` and `UnzipFile` against archives read and crafted directly with libzip, so
 * each direction is checked without the other. A tree round-trips with names relative to its root
 * and deflated entries; empty folders are left out, and a linked file is stored as its target's
 * content. Hostile entry names stay inside the target, links already in the target are not
 * followed, bad arguments fail before anything is written, and `File::Unzip` extracts beside the
 * archive.
 */
#include "qel/error.h"
#include "qel/utilities/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <set>

#include "qel/utilities/file.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using qel::utilities::UnzipFile;
using qel::utilities::ZipDirectory;
using qel_test::read_text;
using qel_test::write_text;

namespace {

// An archive written entry by entry, names exactly as given (a folder entry ends with "/").
void craft_archive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  // ZIP_TRUNCATE discards any earlier archive at the path.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, data] : entries) {
    // A name ending in "/" becomes a folder entry with no data.
    if (name.ends_with("/")) {
      ASSERT_GE(zip_dir_add(archive, name.c_str(), 0), 0) << name;
      continue;
    }
    // With freep 0 the buffer stays owned by `entries`, which outlives `zip_close`, the point at
    // which libzip reads the data.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, 0), 0) << name;
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// One entry's uncompressed bytes and its compression method.
struct Entry {
  std::string data;
  zip_uint16_t method;
};

std::map<std::string, Entry> read_archive(const fs::path& path) {
  std::map<std::string, Entry> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  // An archive that cannot be opened reads as having no entries.
  if (!archive) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, i, 0, &st);
    // The string is sized from the entry's uncompressed size and then filled in place.
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(archive, i, 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    entries[st.name] = {data, st.comp_method};
  }
  // `zip_discard` closes without writing anything back.
  zip_discard(archive);
  return entries;
}

}  // namespace

class ZipArchives : public ::testing::Test {
 protected:
  qel_test::TempFolder root;
};

TEST_F(ZipArchives, ATreeRoundTripsWithRelativeNamesAndNoEmptyFolders) {
  std::string binary("\0\x01\xff zipped\n", 11);
  write_text(root / "tree/top.txt", std::string(5000, 'a'));
  write_text(root / "tree/sub/deeper/bin.dat", binary);
  fs::create_directories(root / "tree/empty");
  // The file link points at top.txt, and the folder link at sub; neither appears in the archive
  // under its target's name.
  fs::create_symlink("top.txt", root / "tree/file-link");
  fs::create_directory_symlink("sub", root / "tree/dir-link");

  auto archive = (root / "tree.zip").string();
  // ZipDirectory returns the archive path it wrote.
  EXPECT_EQ(ZipDirectory((root / "tree").string(), archive), archive);
  auto entries = read_archive(archive);
  std::set<std::string> names;
  for (const auto& [name, entry] : entries) {
    names.insert(name);
    // Every entry must be deflated, even the 11-byte binary one.
    EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << name;
  }
  // dir-link is absent, so a linked folder is neither stored nor followed, while file-link is
  // stored under its own name.
  EXPECT_EQ(names, (std::set<std::string>{"top.txt", "sub/deeper/bin.dat", "file-link"}));

  fs::create_directory(root / "back");
  UnzipFile(archive, (root / "back").string());
  EXPECT_EQ(read_text(root / "back/top.txt"), std::string(5000, 'a'));
  EXPECT_EQ(read_text(root / "back/file-link"), std::string(5000, 'a'));
  EXPECT_EQ(read_text(root / "back/sub/deeper/bin.dat"), binary);
  EXPECT_FALSE(fs::exists(root / "back/empty"));
}

TEST_F(ZipArchives, ZippingReplacesAnEarlierArchiveAndAnEmptyTreeGivesAnEmptyOne) {
  auto archive = (root / "out.zip").string();
  // The junk file forces ZipDirectory to replace rather than open an existing archive.
  write_text(archive, "not an archive at all");
  fs::create_directories(root / "nothing/inside");
  ZipDirectory((root / "nothing").string(), archive);
  int error = 0;
  // ZIP_CHECKCONS makes the open fail on an inconsistent archive, so a count of 0 means a valid
  // empty one.
  zip_t* opened = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(opened, nullptr) << error;
  EXPECT_EQ(zip_get_num_entries(opened, 0), 0);
  zip_discard(opened);
}

TEST_F(ZipArchives, EntryNamesNeverLeadOutOfTheTarget) {
  auto archive = root / "evil.zip";
  // Per the checks below, leading "..", "/" and "./" are dropped, a ".." inside a name is removed
  // rather than resolved (a/../../b.txt lands at a/b.txt), a backslash counts as a separator, and
  // "../" yields nothing.
  craft_archive(archive, {{"../evil", "1"},
                          {"/abs.txt", "2"},
                          {"a/../../b.txt", "3"},
                          {"..\\win.txt", "4"},
                          {"./dir/", ""},
                          {"../", ""},
                          {"ok/c.txt", "5"}});
  fs::create_directory(root / "out");
  UnzipFile(archive.string(), (root / "out").string());

  EXPECT_FALSE(fs::exists(root / "evil"));
  EXPECT_FALSE(fs::exists(root / "b.txt"));
  EXPECT_FALSE(fs::exists(root / "win.txt"));
  // The absolute name is checked at the real file system root.
  EXPECT_FALSE(fs::exists("/abs.txt"));
  std::map<std::string, std::string> expected{
      {"evil", "1"}, {"abs.txt", "2"}, {"a/b.txt", "3"}, {"win.txt", "4"}, {"ok/c.txt", "5"}};
  for (const auto& [name, data] : expected) EXPECT_EQ(read_text(root / "out" / name), data) << name;
  EXPECT_TRUE(fs::is_directory(root / "out/dir"));
}

TEST_F(ZipArchives, ALinkInTheTargetIsNotFollowed) {
  fs::create_directories(root / "out");
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(root / "elsewhere", root / "out/linked");
  fs::create_symlink(root / "elsewhere/victim", root / "out/file-link");
  // The archive writes file-link before linked/x.txt. The checks show that the file link was
  // replaced in place, and that the folder link made extraction fail without writing through it.
  craft_archive(root / "a.zip", {{"file-link", "replaced"}, {"linked/x.txt", "x"}});

  EXPECT_THROW(UnzipFile((root / "a.zip").string(), (root / "out").string()), qel::Error);
  EXPECT_FALSE(fs::exists(root / "elsewhere/x.txt"));
  EXPECT_FALSE(fs::exists(root / "elsewhere/victim"));
  EXPECT_EQ(read_text(root / "out/file-link"), "replaced");  // the link itself was replaced by the file
}

TEST_F(ZipArchives, BadArgumentsFailBeforeAnythingIsWritten) {
  craft_archive(root / "a.zip", {{"x", "1"}});
  write_text(root / "plain", "x");
  write_text(root / "junk.zip", "not a zip");
  fs::create_directory(root / "out");

  // The four failures, in order: the archive is missing, the target does not exist, the target is
  // a file, and the archive is not a zip. ZipDirectory's source must be a folder.
  EXPECT_THROW(UnzipFile((root / "absent.zip").string(), (root / "out").string()), qel::Error);
  EXPECT_THROW(UnzipFile((root / "a.zip").string(), (root / "new").string()), qel::Error);
  EXPECT_THROW(UnzipFile((root / "a.zip").string(), (root / "plain").string()), qel::Error);
  EXPECT_THROW(UnzipFile((root / "junk.zip").string(), (root / "out").string()), qel::Error);
  EXPECT_THROW(ZipDirectory((root / "plain").string(), (root / "p.zip").string()), qel::Error);
  EXPECT_FALSE(fs::exists(root / "new"));
  EXPECT_FALSE(fs::exists(root / "p.zip"));
  // No failing call may leave anything in the existing target.
  EXPECT_TRUE(fs::is_empty(root / "out"));
}

TEST_F(ZipArchives, FileUnzipExtractsBesideTheArchive) {
  fs::create_directory(root / "sub");
  craft_archive(root / "sub/a.zip", {{"inner/x.txt", "x"}});
  // Only the archive path is given, and the extraction keeps the inner folder beside the archive.
  qel::utilities::File::Unzip((root / "sub/a.zip").string());
  EXPECT_EQ(read_text(root / "sub/inner/x.txt"), "x");
}
