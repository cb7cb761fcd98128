#pragma once
// listify / delistify: for code that takes either one value or a list of them.
//
// The library's plain data is nlohmann::json; C++ containers and scalars get the same
// treatment, with the item type kept.
// Thread safety: safe (pure functions).

#include <nlohmann/json.hpp>

#include <concepts>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qel {

namespace listify_detail {

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class T>
concept Json = std::same_as<Bare<T>, nlohmann::json>;

// Texts are single values here, although they can be iterated.
template <class T>
concept Text = !Json<T> && std::convertible_to<const Bare<T>&, std::string_view>;

template <class T>
concept Iterable = !Json<T> && !Text<T> && std::ranges::input_range<Bare<T>>;

template <class T>
concept Mapping = Iterable<T> && requires {
  typename Bare<T>::key_type;
  typename Bare<T>::mapped_type;
};

template <class T>
inline constexpr bool is_vector = false;
template <class T, class A>
inline constexpr bool is_vector<std::vector<T, A>> = true;

}  // namespace listify_detail

// An array as it is; an object gives its keys, a binary its byte values; any other value
// (null included) a one-element array holding it.
inline nlohmann::json listify(nlohmann::json value) {
  switch (value.type()) {
    case nlohmann::json::value_t::array:
      return value;
    case nlohmann::json::value_t::object: {
      auto keys = nlohmann::json::array();
      for (const auto& item : value.items()) keys.push_back(item.key());
      return keys;
    }
    case nlohmann::json::value_t::binary: {
      auto bytes = nlohmann::json::array();
      for (auto byte : value.get_binary()) bytes.push_back(byte);
      return bytes;
    }
    default: {
      auto one = nlohmann::json::array();
      one.push_back(std::move(value));
      return one;
    }
  }
}

// A text is one element.
template <listify_detail::Text T>
std::vector<std::string> listify(const T& text) {
  return {std::string(std::string_view(text))};
}

// A vector as it is; a mapping gives its keys; any other range the items it yields.
template <listify_detail::Iterable R>
auto listify(R&& items) {
  using Range = listify_detail::Bare<R>;
  if constexpr (listify_detail::is_vector<Range>) {
    return Range(std::forward<R>(items));
  } else if constexpr (listify_detail::Mapping<R>) {
    std::vector<typename Range::key_type> keys;
    for (const auto& entry : items) keys.push_back(entry.first);
    return keys;
  } else {
    std::vector<std::ranges::range_value_t<Range>> list;
    for (auto&& item : items) list.push_back(std::forward<decltype(item)>(item));
    return list;
  }
}

// Any other value is one element.
template <class T>
  requires(!listify_detail::Json<T> && !listify_detail::Text<T> && !listify_detail::Iterable<T>)
std::vector<listify_detail::Bare<T>> listify(T&& value) {
  return {std::forward<T>(value)};
}

// The only element of a one-element array; null for an empty array; anything else as it is.
// C++ containers convert to plain data on the way in.
inline nlohmann::json delistify(nlohmann::json value) {
  if (!value.is_array() || value.size() > 1) return value;
  if (value.empty()) return nullptr;
  return std::move(value[0]);
}

}  // namespace qel
