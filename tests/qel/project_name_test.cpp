#include "qel/utilities/project_name.h"

#include "qel/utilities/printable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qel::utilities::project_name_problem;

TEST(ProjectName, IsOnePlainFolderName) {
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
      {"a\tb", "it contains a control character"},
      {"a\nb", "it contains a control character"},
      {"a\x7f", "it contains a control character"},
      {"a\xc2\x9b" "b", "it contains a control character"},
      {std::string("a\0b", 3), "it contains a control character"},
  };
  for (const auto& [name, problem] : cases) EXPECT_EQ(project_name_problem(name), problem) << name;
}

TEST(Printable, ShowsEachControlCharacterAsOneQuestionMark) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain text", "plain text"},
      {"\x1b[31mred\x1b[0m", "?[31mred?[0m"},
      {"tab\there\r\n", "tab?here??"},
      {"c1 \xc2\x9b" "2J", "c1 ?2J"},
      {"é and \xc2\xa0 stay", "é and \xc2\xa0 stay"},
      {"cut \xc2", "cut \xc2"},
      {"del\x7f", "del?"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(qel::utilities::printable(text), shown) << text;
    EXPECT_EQ(qel::utilities::has_control_character(text), text != shown) << text;
  }
  EXPECT_EQ(qel::utilities::invalid_project_name_message("a\x1b", "it contains a control character"),
            "invalid project name 'a?': it contains a control character");
}

}  // namespace
