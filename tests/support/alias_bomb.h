#pragma once
// A settings file that once made both faces grow without bound: nine nested levels of nine
// YAML aliases each, a few hundred bytes that stand for 9^9 values.

#include <string>

namespace test_support {

// The aliases, as top-level keys a to i; `before` comes first (settings lines, say).
inline std::string alias_bomb(const std::string& before = "") {
  std::string yaml = before + "a: &a [x,x,x,x,x,x,x,x,x]\n";
  for (char level = 'b'; level <= 'i'; ++level) {
    yaml += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 9; ++i) yaml += std::string(i ? "," : "") + "*" + static_cast<char>(level - 1);
    yaml += "]\n";
  }
  return yaml;
}

}  // namespace test_support
