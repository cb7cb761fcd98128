#pragma once
// One typed line of the terminal console.

#include <QString>

#include <cstdint>

namespace gui {

enum class TerminalLineType : std::uint8_t {
  command,  // echo of a command line about to run
  stdout,   // a line of standard output
  stderr,   // a line of standard error, or the exit line of a failed run
  info,     // the exit line of a successful run
};

// "TerminalLineType." followed by the value's name.
QString toString(TerminalLineType type);

struct TerminalLine {
  QString text;  // without its line feed
  TerminalLineType type;

  bool operator==(const TerminalLine&) const = default;
};

}  // namespace gui
