/*
 * Tests shell_quote, which wraps text as one shell word, and posix_split, which splits a line into
 * words by POSIX quoting rules, and the two together.
 */
#include "qel/error.h"
#include "qel/shell/shell_words.h"

#include <gtest/gtest.h>

using qel::posix_split;
using qel::shell_quote;

TEST(ShellQuote, RoundTripsThroughTheSplitter) {
  // Every text, even the empty one, must split back into exactly one word equal to itself.
  for (std::string text : {"", "plain", "a b", "it's", "'", "$HOME `x` \"q\" \\", "tab\there", "line\nbreak"}) {
    auto words = posix_split(shell_quote(text));
    ASSERT_EQ(words.size(), 1u) << text;
    EXPECT_EQ(words[0], text);
  }
  // A single quote is written by closing the quotes, escaping it, and reopening.
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
}

TEST(PosixSplit, FollowsShellQuotingRules) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  git   status ", {"git", "status"}},
      {"a\tb\nc", {"a", "b", "c"}},
      {"'a b' c", {"a b", "c"}},
      {"\"a \\\"b\\\" \\x\"", {"a \"b\" \\x"}},
      {"a\\ b", {"a b"}},
      {"x'y'\"z\"", {"xyz"}},
      {"''", {""}},
      {"pip install 'beta>=2'", {"pip", "install", "beta>=2"}},
      // Backslash-newline joins lines: inside a word it vanishes, between words it adds none.
      {"ab\\\ncd", {"abcd"}},
      {"a \\\n  b", {"a", "b"}},
      {"a\\\n b", {"a", "b"}},
      {"\\\n", {}},
      {"'' \\\n", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(posix_split(c.line), c.words) << c.line;
}

TEST(PosixSplit, RefusesUnterminatedQuotes) {
  // An open quote, or a backslash with nothing after it, throws qel::Error.
  for (std::string line : {"'open", "\"open", "trailing\\"}) EXPECT_THROW(posix_split(line), qel::Error) << line;
}
