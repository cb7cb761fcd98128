#pragma once
// Holds what the program writes through std::cout while it lives.

#include <iostream>
#include <sstream>
#include <string>

namespace qel_test {

class CapturedStdout {
 public:
  CapturedStdout() : real_(std::cout.rdbuf(&text_)) {}
  ~CapturedStdout() { std::cout.rdbuf(real_); }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  // What arrived since the last call.
  std::string Take() {
    std::string text = text_.str();
    text_.str("");
    return text;
  }

 private:
  std::stringbuf text_;
  std::streambuf* real_;
};

}  // namespace qel_test
