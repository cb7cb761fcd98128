#pragma once
// What the fuzz targets share. A target takes one input of outside data and aborts with a
// one-line reason when a property fails: libFuzzer then keeps the input as a crash, and the
// corpus replay (replay_main.cpp) fails its test.

#include "tests/qel/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view text_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One folder for the files this process writes, removed when it ends.
inline const std::filesystem::path& scratch() {
  static const qel_test::TempFolder folder;
  return folder.path();
}

inline void require(bool holds, std::string_view what) {
  if (holds) return;
  std::cerr << "fuzz property failed: " << what << '\n';
  std::abort();
}

// The pieces of `text` between `separator`s; at most `limit`, the last one taking the rest.
inline std::vector<std::string_view> pieces(std::string_view text, char separator, size_t limit) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < limit) {
    auto at = text.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  return parts;
}

}  // namespace fuzz
