// Finding the links in a line of output: files as path:line[:column] where the file exists,
// web addresses without the punctuation and brackets around them, and the many look-alikes
// that must stay plain text; and the editor's argument vector built from its command line.

#include "gui/services/output_links.h"
#include "gui_test_support.h"

#include "qel/error.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gui {
namespace {

using Kind = OutputLink::Kind;

// What the links of a line read as: the linked text, then where it leads.
QStringList shown(const QString& line, const QString& folder) {
  QStringList out;
  for (const OutputLink& link : findOutputLinks(line, folder)) {
    QString target = link.target;
    target.replace(folder, "<p>");
    out.append(line.mid(link.from, link.to - link.from).replace(folder, "<p>") + " → " + target +
               (link.kind == Kind::file ? QString(" %1:%2").arg(link.line).arg(link.column) : QString()));
  }
  return out;
}

class OutputLinksTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(project_.path() + "/src"));
    for (const char* name : {"src/main.cpp", "README.md", "12", "a", "file.txt", "x.py", "Makefile"})
      test::writeFile(project_.path() + "/" + name, "x\n");
  }
  QTemporaryDir project_;
};

TEST_F(OutputLinksTest, LinksAndLookAlikes) {
  const QString abs = project_.path() + "/README.md";
  const std::pair<QString, QStringList> cases[] = {
      // Files, relative and absolute, with and without a column.
      {"src/main.cpp:12:5: error: expected ';'", {"src/main.cpp:12:5 → <p>/src/main.cpp 12:5"}},
      {"In file included from src/main.cpp:3,", {"src/main.cpp:3 → <p>/src/main.cpp 3:0"}},
      {abs + ":7", {"<p>/README.md:7 → <p>/README.md 7:0"}},
      {"  ./src/../README.md:1 and Makefile:20", {"./src/../README.md:1 → <p>/README.md 1:0", "Makefile:20 → <p>/Makefile 20:0"}},
      {"(src/main.cpp:4)", {"src/main.cpp:4 → <p>/src/main.cpp 4:0"}},
      {"\"x.py:9\".", {"x.py:9 → <p>/x.py 9:0"}},
      // Addresses: trailing punctuation, brackets and quotes around them stay outside.
      {"see https://example.org/docs.", {"https://example.org/docs → https://example.org/docs"}},
      {"(https://example.org/a)", {"https://example.org/a → https://example.org/a"}},
      {"https://en.wikipedia.org/wiki/Ada_(language), ok",
       {"https://en.wikipedia.org/wiki/Ada_(language) → https://en.wikipedia.org/wiki/Ada_(language)"}},
      {"'http://localhost:8080/x?a=1&b=2'", {"http://localhost:8080/x?a=1&b=2 → http://localhost:8080/x?a=1&b=2"}},
      {"<https://a.test/p>; [https://b.test]", {"https://a.test/p → https://a.test/p", "https://b.test → https://b.test"}},
      {"HTTPS://A.TEST/X", {"HTTPS://A.TEST/X → HTTPS://A.TEST/X"}},
      {"at https://host.test/src/main.cpp:12 in", {"https://host.test/src/main.cpp:12 → https://host.test/src/main.cpp:12"}},
      // Nothing to link.
      {"a:b", {}},
      {"12:30:45 the build started", {}},
      {"file.txt: no number", {}},
      {"file.txt:", {}},
      {"missing.cpp:12:5: error", {}},
      {"/no/such/file.c:3", {}},
      {"src:12", {}},  // a folder, not a file
      {"file.txt:0", {}},
      {"README.md:06:5 and x.py:7:0", {"x.py:7 → <p>/x.py 7:0"}},  // no leading zeros, columns from 1
      {"file.txt:12abc", {}},
      {"javascript:alert(1) data:text/html,x file:///etc/hostname:1 ftp://example.org/x", {}},
      {"https:// http:/x httpx://y xhttps://z", {}},
      {"mailto:me@example.org", {}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(shown(line, project_.path()), expected) << line.toStdString();
}

TEST_F(OutputLinksTest, ColumnsAreThoseOfTheLineAndRelativePathsNeedAFolder) {
  const QList<OutputLink> links = findOutputLinks(u"x README.md:2 https://a.test", project_.path());
  ASSERT_EQ(links.size(), 2);
  EXPECT_EQ(links[0].from, 2);
  EXPECT_EQ(links[0].to, 13);
  EXPECT_EQ(links[1].from, 14);
  EXPECT_EQ(links[1].to, 28);
  EXPECT_TRUE(findOutputLinks(u"README.md:2", QString()).isEmpty()) << "no project, no relative paths";
  EXPECT_TRUE(findOutputLinks(QString(kLongestLine + 1, u'a') + " https://a.test", project_.path()).isEmpty());
}

TEST(EditorArgumentsTest, FieldsAreFilledInEachWordAndNoShellReadsThem) {
  const OutputLink link{Kind::file, 0, 1, "/p/my file {line}.c", 12, 0};
  const std::pair<QString, QStringList> cases[] = {
      {"code --goto {file}:{line}:{col}", {"code", "--goto", "/p/my file {line}.c:12:1"}},
      {"vim +{line} {file}", {"vim", "+12", "/p/my file {line}.c"}},
      {"'/opt/My Editor/bin/ed' -n", {"/opt/My Editor/bin/ed", "-n", "/p/my file {line}.c"}},
      {"emacsclient \"+{line}:{col}\" {file}; rm -rf ~", {"emacsclient", "+12:1", "/p/my file {line}.c;", "rm", "-rf", "~"}},
  };
  for (const auto& [command, words] : cases) EXPECT_EQ(editorArguments(command, link), words) << command.toStdString();
  EXPECT_THROW(editorArguments("code 'open", link), qel::Error);
  EXPECT_THROW(editorArguments("   ", link), qel::Error);
}

}  // namespace
}  // namespace gui
