#include "qel/utilities/printable.h"

#include <algorithm>
#include <iterator>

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

struct Decoded {
  char32_t code;  // U+FFFD where the bytes are not UTF-8
  size_t length;  // bytes taken: a whole character, or the longest start of one that is no character
};

// One character of UTF-8 at `at`, as RFC 3629 has it: no overlong forms, no surrogates,
// nothing above U+10FFFF. A broken sequence is replaced as a whole up to where it breaks,
// so the bytes after it are read afresh.
Decoded decode(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t code = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) length = 2, code = lead & 0x1f;
  else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0f;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return {0xfffd, 1};
  }
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return {0xfffd, i};
    const unsigned char next = byte(at + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) return {0xfffd, i};
    code = (code << 6) | (next & 0x3f);
  }
  return {code, length};
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// Characters that a terminal draws two cells wide: the wide and full-width ranges of East
// Asian text (Hangul, CJK, kana, full-width forms) and the emoji blocks.
constexpr std::pair<char32_t, char32_t> kWide[] = {
    {0x1100, 0x115f},   {0x231a, 0x231b},   {0x2329, 0x232a},   {0x23e9, 0x23ec},   {0x23f0, 0x23f0},
    {0x23f3, 0x23f3},   {0x25fd, 0x25fe},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267f, 0x267f},
    {0x2693, 0x2693},   {0x26a1, 0x26a1},   {0x26aa, 0x26ab},   {0x26bd, 0x26be},   {0x26c4, 0x26c5},
    {0x26ce, 0x26ce},   {0x26d4, 0x26d4},   {0x26ea, 0x26ea},   {0x26f2, 0x26f3},   {0x26f5, 0x26f5},
    {0x26fa, 0x26fa},   {0x26fd, 0x26fd},   {0x2705, 0x2705},   {0x270a, 0x270b},   {0x2728, 0x2728},
    {0x274c, 0x274c},   {0x274e, 0x274e},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27b0, 0x27b0},   {0x27bf, 0x27bf},   {0x2b1b, 0x2b1c},   {0x2b50, 0x2b50},   {0x2b55, 0x2b55},
    {0x2e80, 0x303e},   {0x3041, 0x33ff},   {0x3400, 0x4dbf},   {0x4e00, 0x9fff},   {0xa000, 0xa4cf},
    {0xa960, 0xa97f},   {0xac00, 0xd7a3},   {0xf900, 0xfaff},   {0xfe10, 0xfe19},   {0xfe30, 0xfe6f},
    {0xff00, 0xff60},   {0xffe0, 0xffe6},   {0x16fe0, 0x16fe4}, {0x17000, 0x18cff}, {0x1b000, 0x1b2ff},
    {0x1f004, 0x1f004}, {0x1f0cf, 0x1f0cf}, {0x1f18e, 0x1f18e}, {0x1f191, 0x1f19a}, {0x1f200, 0x1f251},
    {0x1f300, 0x1f64f}, {0x1f680, 0x1f6ff}, {0x1f7e0, 0x1f7eb}, {0x1f90c, 0x1f9ff}, {0x1fa70, 0x1faff},
    {0x20000, 0x2fffd}, {0x30000, 0x3fffd},
};

// The length of the run of printable ASCII (space to '~') that `text` begins with: such
// text stays as it is and takes a column per byte. Names and help texts are mostly that, and
// a help screen passes hundreds of them through here.
size_t plain_ascii_prefix(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && text[at] >= 0x20 && text[at] < 0x7f) ++at;
  return at;
}

bool is_wide(char32_t code) {
  auto after = std::upper_bound(std::begin(kWide), std::end(kWide), code,
                                [](char32_t c, const auto& range) { return c < range.first; });
  return after != std::begin(kWide) && code <= std::prev(after)->second;
}

}  // namespace

bool has_control_character(std::string_view text, bool tab_allowed) {
  for (size_t at = 0; at < text.size(); ++at)
    if (control_length(text, at) != 0 && !(tab_allowed && text[at] == '\t')) return true;
  return false;
}

std::string printable(std::string_view text) {
  const size_t plain = plain_ascii_prefix(text);
  if (plain == text.size()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  out.append(text, 0, plain);
  for (size_t at = plain; at < text.size();) {
    if (size_t length = control_length(text, at)) {
      out += '?';
      at += length;
      continue;
    }
    const Decoded character = decode(text, at);
    if (character.code == 0xfffd) append_utf8(out, 0xfffd);
    else out.append(text, at, character.length);
    at += character.length;
  }
  return out;
}

size_t display_width(std::string_view text) {
  size_t width = plain_ascii_prefix(text);
  for (size_t at = width; at < text.size();) {
    const Decoded character = decode(text, at);
    width += is_wide(character.code) ? 2 : 1;
    at += character.length;
  }
  return width;
}

}  // namespace qel::utilities
