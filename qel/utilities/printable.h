#pragma once
// Control characters in text that comes from outside (file names, help comments, names
// typed by the user): a terminal acts on them, so they are never echoed raw.
// Thread safety: safe (pure functions).

#include <string>
#include <string_view>

namespace qel::utilities {

// True where `text` holds a C0 control character (tab and line feed included), DEL, or a
// C1 control character written in UTF-8 (U+0080 to U+009F).
bool has_control_character(std::string_view text);

// `text` with each control character, as above, replaced by '?'. Everything else, bytes
// that are not UTF-8 included, is kept.
std::string printable(std::string_view text);

}  // namespace qel::utilities
