/*
 * Tests the checks on a proposed project name and the helpers that make text fit to print on a
 * terminal. project_name_problem gives std::nullopt for an accepted name or else the reason as
 * text. printable turns control characters into '?' and bad UTF-8 into a replacement sequence.
 * has_control_character and invalid_project_name_message build on the same rules, and
 * display_width counts terminal columns. Each test runs a table of cases and streams the input
 * after EXPECT_EQ, so a failure names the case.
 */
#include "qel/utilities/project_name.h"

#include "qel/utilities/printable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qel::utilities::project_name_problem;

TEST(ProjectName, IsOnePlainFolderName) {
  // Case-blind on ".git" and ".hg", whose reason repeats the name as typed. Only the whole name
  // matches, so ".gitignore" and ".hgx" pass. "..." is accepted while "." and ".." are not. Only a
  // leading '-' is refused, since "a-" passes. The NUL case uses the length-taking string
  // constructor because a C string would end at the NUL.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"app", std::nullopt},
      {"my_app", std::nullopt},
      {"a;b", std::nullopt},
      {".config", std::nullopt},
      {"a-", std::nullopt},
      {"café", std::nullopt},
      {"...", std::nullopt},
      {"", "the name is empty"},
      {".", "'.' is not a folder of its own"},
      {"..", "'..' is not a folder of its own"},
      {"../x", "it contains '/'"},
      {"/abs", "it contains '/'"},
      {"a/", "it contains '/'"},
      {"a\\b", "it contains '\\'"},
      {"-", "it begins with '-'"},
      {"--help", "it begins with '-'"},
      {".git", "'.git' is the folder of a repository's own data"},
      {".GiT", "'.GiT' is the folder of a repository's own data"},
      {".HG", "'.HG' is the folder of a repository's own data"},
      {".gitignore", std::nullopt},
      {".hgx", std::nullopt},
      {"a#default", "it contains '#'"},
      {"a?x", "it contains '?'"},
      {"a%2fb", "it contains '%'"},
      {"a\tb", "it contains a control character"},
      {"a\nb", "it contains a control character"},
      {"a\x7f", "it contains a control character"},
      {"a\xc2\x9b" "b", "it contains a control character"},
      {std::string("a\0b", 3), "it contains a control character"},
  };
  // The structured binding pairs each name with its expected result; nullopt on the right means
  // the name must be accepted.
  for (const auto& [name, problem] : cases) EXPECT_EQ(project_name_problem(name), problem) << name;
}

TEST(Printable, ShowsEachControlCharacterAsOneQuestionMark) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain text", "plain text"},
      {"\x1b[31mred\x1b[0m", "?[31mred?[0m"},
      {"tab\there\r\n", "tab?here??"},
      {"c1 \xc2\x9b" "2J", "c1 ?2J"},
      {"é and \xc2\xa0 stay", "é and \xc2\xa0 stay"},
      {"cut \xc2", "cut \xef\xbf\xbd"},
      {"stray \xff\xfe!", "stray \xef\xbf\xbd\xef\xbf\xbd!"},
      {"overlong \xc0\xaf", "overlong \xef\xbf\xbd\xef\xbf\xbd"},
      {"surrogate \xed\xa0\x80", "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"broken \xe6\x97x", "broken \xef\xbf\xbdx"},
      {"wide 日本 \xf0\x9f\x98\x80", "wide 日本 \xf0\x9f\x98\x80"},
      {"del\x7f", "del?"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(qel::utilities::printable(text), shown) << text;
  // A cut-off sequence is not a control character, although printable still rewrites it.
  EXPECT_TRUE(qel::utilities::has_control_character("a\x1b"));
  EXPECT_FALSE(qel::utilities::has_control_character("cut \xc2"));
  // The name is passed through printable before it is quoted, so the escape byte shows as '?'.
  EXPECT_EQ(qel::utilities::invalid_project_name_message("a\x1b", "it contains a control character"),
            "invalid project name 'a?': it contains a control character");
}

TEST(Printable, WidthCountsEastAsianWideCharactersTwice) {
  // Widths are in columns, not bytes or code points. "café" is 4 although "é" takes two bytes.
  // Each CJK, Hangul, fullwidth or emoji character counts 2, so "ｆｕｌｌ" is 8. The replacement
  // sequence counts 1, so "a" plus it is 2.
  const std::vector<std::pair<std::string, size_t>> cases{
      {"", 0}, {"build", 5}, {"café", 4}, {"構築", 4}, {"bâtir", 5}, {"ｆｕｌｌ", 8}, {"한글", 4}, {"\xf0\x9f\x98\x80", 2},
      {"a\xef\xbf\xbd", 2},
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(qel::utilities::display_width(text), width) << text;
}

}  // namespace
