/*
 * Implements both forms of shell through announce_and_run. It rejects an empty word list, prints
 * the current folder and the command, then runs the words as an argument vector and returns the
 * exit status.
 */
#include "qel/utilities/run.h"

#include "qel/error.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "qel/shell/process.h"
#include "qel/shell/shell_words.h"

namespace qel::utilities {

namespace {

int announce_and_run(const std::vector<std::string>& words, std::string_view shown) {
  if (words.empty()) throw Error("No command to run");
  std::cout << std::filesystem::current_path().string() << " $ " << shown << std::endl;
  return run_process({.argv = words}).status;
}

std::string joined(const std::vector<std::string>& words) {
  std::string line;
  // Words are joined by single blanks with no quoting, so {"ls","a b"} shows as "ls a b".
  for (std::size_t i = 0; i < words.size(); ++i) line += (i ? " " : "") + words[i];
  return line;
}

}  // namespace

int shell(std::string_view command) { return announce_and_run(posix_split(command), command); }

int shell(const std::vector<std::string>& words) { return announce_and_run(words, joined(words)); }

}  // namespace qel::utilities
