#include "qel/utilities/bounded_read.h"

#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qel::utilities::read_bounded_file;
using qel::utilities::read_file_prefix;
using qel::utilities::UnreadFile;

namespace {

// What the bounded reader makes of each thing that can stand at a path: the text, nothing,
// or the reason it gives.
TEST(BoundedRead, ReadsOnlyRegularFilesUpToTheBound) {
  qel_test::TempFolder folder;
  qel_test::write_text(folder / "five", "12345");
  qel_test::write_text(folder / "six", "123456");
  qel_test::write_text(folder / "empty", "");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_directories(folder / "folder");
  fs::create_symlink("five", folder / "link");
  fs::create_symlink("/dev/zero", folder / "zero");

  struct Case {
    const char* name;
    std::string expected;  // the text, "<none>", or "! reason"
  };
  const std::vector<Case> cases{
      {"five", "12345"},
      {"empty", ""},
      {"link", "12345"},
      {"six", "! larger than 5 bytes"},
      {"missing", "<none>"},
      {"five/below", "<none>"},
      {"fifo", "! not a regular file"},
      {"folder", "! not a regular file"},
      {"zero", "! not a regular file"},
  };
  for (const Case& c : cases) {
    std::string got;
    try {
      auto text = read_bounded_file(folder / c.name, 5);
      got = text ? *text : "<none>";
    } catch (const UnreadFile& e) {
      got = std::string("! ") + e.what();
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }

  // A prefix says whether the file ends within it.
  EXPECT_TRUE(read_file_prefix(folder / "five", 5)->whole);
  auto cut = read_file_prefix(folder / "six", 5);
  EXPECT_EQ(cut->text, "12345");
  EXPECT_FALSE(cut->whole);
  EXPECT_EQ(qel::utilities::ignoring_file_warning("/a\x1b", "not a regular file"),
            "Warning: ignoring /a?: not a regular file");
}

}  // namespace
