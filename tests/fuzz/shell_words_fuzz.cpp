// Shell quoting against the word splitter: quoted words (the input cut at NUL bytes, which no
// argument can hold) split back into exactly those words, alone and joined; and any line the
// splitter takes splits the same again once its words are quoted.

#include "qel/error.h"
#include "qel/shell/shell_words.h"
#include "tests/fuzz/fuzz_support.h"

#include <stdexcept>

namespace {

std::string quoted_line(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + qel::shell_quote(word);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::text_of(data, size);

  std::vector<std::string> words;
  for (std::string_view word : fuzz::pieces(input, '\0', 64)) {
    words.emplace_back(word);
    fuzz::require(qel::posix_split(qel::shell_quote(word)) == std::vector<std::string>{std::string(word)},
                  "a quoted word does not split back into itself");
  }
  fuzz::require(qel::posix_split(quoted_line(words)) == words, "quoted words do not split back into themselves");

  std::vector<std::string> split;
  try {
    split = qel::posix_split(input);
  } catch (const qel::Error&) {
    return 0;  // an unterminated quote or escape
  }
  fuzz::require(qel::posix_split(quoted_line(split)) == split, "a split line's words do not quote back");
  return 0;
}
