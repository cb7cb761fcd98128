#pragma once
// Text that comes from outside (file names, help comments, names typed by the user,
// settings values) as it may reach a terminal: control characters, which a terminal acts
// on, are never echoed raw, and bytes that are not UTF-8 never reach it either.
// Thread safety: safe (pure functions).

#include <string>
#include <string_view>

namespace qel::utilities {

// True where `text` holds a C0 control character (tab and line feed included), DEL, or a
// C1 control character written in UTF-8 (U+0080 to U+009F).
// With `tab_allowed`, a tab does not count.
bool has_control_character(std::string_view text, bool tab_allowed = false);

// `text` with each control character, as above, replaced by '?', and each broken UTF-8
// sequence (a stray byte, a cut or overlong form, a surrogate) by U+FFFD. Everything else
// is kept byte for byte.
std::string printable(std::string_view text);

// The columns a terminal gives printable `text`: two for each East Asian wide or full-width
// character (and emoji), one for every other character.
size_t display_width(std::string_view text);

}  // namespace qel::utilities
