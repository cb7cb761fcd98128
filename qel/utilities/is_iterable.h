#pragma once
// Whether a value can be iterated, for helpers that accept one value or many.
// Thread safety: safe (compile-time).

#include <ranges>

namespace qel::utilities {

template <class T>
constexpr bool isIterable(const T&) {
  return std::ranges::range<const T>;
}

}  // namespace qel::utilities
