#include "qel/utilities/printable.h"

namespace qel::utilities {
namespace {

// The length of the control character at `at`: 1 for C0 and DEL, 2 for a C1 character
// (0xC2 followed by 0x80 to 0x9F), 0 for anything else.
size_t control_length(std::string_view text, size_t at) {
  auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == 0x7f) return 1;
  if (c == 0xc2 && at + 1 < text.size()) {
    auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9f) return 2;
  }
  return 0;
}

}  // namespace

bool has_control_character(std::string_view text) {
  for (size_t at = 0; at < text.size(); ++at)
    if (control_length(text, at) != 0) return true;
  return false;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (size_t length = control_length(text, at)) {
      out += '?';
      at += length;
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace qel::utilities
