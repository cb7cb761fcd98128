/*
 * Checks File::Download and File::FromURI against a local HTTP server that serves two paths,
 * inside a temporary folder that is also the working folder. Download takes its file name from the
 * URL or from the given target. It returns the path written, or std::nullopt when it keeps an
 * existing file, and can report progress. FromURI writes the body to a named file. Failed fetches
 * throw and leave earlier files whole, with no temporary beside them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "local_http_server.h"
#include "qel/error.h"
#include "qel/utilities/file.h"
#include "qel/utilities/http_get.h"
#include "scoped_process_state.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using qel::utilities::File;
using qel::utilities::HttpError;
using qel_test::read_text;
using qel_test::write_text;

// Members are built in declaration order: the folder exists before it becomes the working folder.
// They are destroyed in reverse, so the working folder is restored before the folder is removed.
class Downloads : public ::testing::Test {
 protected:
  qel_test::TempFolder root;
  qel_test::ScopedWorkingFolder here{root.path()};
  // The trailing "end" shows that the last bytes of a large body arrived.
  std::string big = std::string(300000, 'x') + "end";
  qel_test::LocalHttpServer server{{{"/files/pkg.tar.gz", {200, big}}, {"/small.txt?v=2", {200, "small"}}}};
};

// An empty target means the URL's last component in the current folder. An existing folder, with
// or without a slash, receives that same name. Any other path is used as the file name.
TEST_F(Downloads, TargetIsAFileAFolderOrTheURLsLastComponentHere) {
  fs::create_directory("into");
  struct Case {
    std::string to, written;
  } cases[] = {
      {"", "pkg.tar.gz"},
      {"into", "into/pkg.tar.gz"},
      {"into/", "into/pkg.tar.gz"},
      {"into/renamed.bin", "into/renamed.bin"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(File::Download(server.url("/files/pkg.tar.gz"), c.to), c.written) << c.to;
    EXPECT_EQ(read_text(c.written), big) << c.to;
  }
  // The query string is not part of the name: "/small.txt?v=2" is written as "small.txt".
  EXPECT_EQ(File::Download(server.url("/small.txt?v=2")), "small.txt");
  EXPECT_EQ(read_text("small.txt"), "small");
}

TEST_F(Downloads, ReportsProgressUpToOne) {
  std::vector<double> reports;
  File::Download(server.url("/files/pkg.tar.gz"), "p", true, [&](double f) { reports.push_back(f); });
  ASSERT_FALSE(reports.empty());
  // Fractions must not go down, and the last one must be exactly 1.0.
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_GE(reports.front(), 0.0);
  EXPECT_EQ(reports.back(), 1.0);
}

TEST_F(Downloads, WithoutOverwriteAnExistingFileIsKept) {
  write_text(root / "pkg.tar.gz", "mine");
  // With overwrite off, an existing file gives std::nullopt and keeps its content. A target that
  // does not exist yet is still written.
  EXPECT_EQ(File::Download(server.url("/files/pkg.tar.gz"), "", false), std::nullopt);
  EXPECT_EQ(read_text("pkg.tar.gz"), "mine");
  EXPECT_EQ(File::Download(server.url("/files/pkg.tar.gz"), "other", false), "other");
}

TEST_F(Downloads, AFailedFetchLeavesTheEarlierFileWhole) {
  write_text(root / "kept.txt", "earlier");
  EXPECT_THROW(File::FromURI(server.url("/missing"), "kept.txt"), HttpError);
  // An unreachable server also throws HttpError, and neither failure touches kept.txt.
  EXPECT_THROW(File::FromURI(qel_test::LocalHttpServer::closed_url(), "kept.txt"), HttpError);
  EXPECT_EQ(read_text("kept.txt"), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(Downloads, FromURIReplacesTheFileWithTheBody) {
  write_text(root / "page", "old and longer");
  EXPECT_EQ(File::FromURI(server.url("/small.txt?v=2"), "page"), "page");
  EXPECT_EQ(read_text("page"), "small");
  // A missing parent folder gives std::system_error, not HttpError, so FromURI does not create
  // folders.
  EXPECT_THROW(File::FromURI(server.url("/small.txt?v=2"), "no/such/folder/page"), std::system_error);
}

TEST_F(Downloads, OnlyWebAddressesAreFetched) {
  write_text(root / "secret", "local data");
  EXPECT_THROW(File::FromURI("file://" + (root / "secret").string(), "copy"), HttpError);
  EXPECT_FALSE(fs::exists("copy"));
  EXPECT_THROW(File::Download(server.url("/")), qel::Error);  // no file name to take
}
