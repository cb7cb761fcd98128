#pragma once
// Windows speaks UTF-16 in its wide calls; the program keeps UTF-8 everywhere else.
// Thread safety: safe (pure functions).

#include <string>
#include <string_view>

namespace qel {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace qel
