/*
 * Quotes text as one POSIX shell word and splits a command line into words by the same quoting
 * rules, without expansions, so that splitting what shell_quote produced gives back the quoted
 * text.
 */
#include "qel/shell/shell_words.h"

#include "qel/error.h"

#include <stdexcept>

namespace qel {

std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // Closes the quote, adds an escaped quote and reopens: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::vector<std::string> posix_split(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      // Several blanks in a row add no empty words, since in_word is already false.
      if (in_word) words.push_back(std::move(word)), word.clear(), in_word = false;
      continue;
    }
    // Backslash-newline only joins lines: between words it starts none.
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '\n') {
      ++i;
      continue;
    }
    // Set before the quote cases, so that '' or "" alone still yields one empty word.
    in_word = true;
    if (c == '\\') {
      if (++i >= line.size()) throw Error("No escaped character");
      word += line[i];
    } else if (c == '\'') {
      auto end = line.find('\'', i + 1);
      if (end == std::string_view::npos) throw Error("No closing quotation");
      word.append(line.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) throw Error("No closing quotation");
        if (line[i] == '"') break;
        // Inside double quotes a backslash only escapes these characters.
        if (line[i] == '\\' && i + 1 < line.size() && std::string_view("\\\"$`\n").find(line[i + 1]) != std::string_view::npos) {
          ++i;
          // A backslash-newline inside double quotes adds nothing, as a line continuation.
          if (line[i] == '\n') continue;
        }
        word += line[i];
      }
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to push it.
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace qel
