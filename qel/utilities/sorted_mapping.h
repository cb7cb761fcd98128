#pragma once
// New ordered mappings of a mapping's items, ascending by value or by key. Items that
// compare equal keep their earlier order.
// Thread safety: safe (pure functions).

#include <algorithm>
#include <nlohmann/ordered_map.hpp>
#include <ranges>
#include <utility>
#include <vector>

namespace qel::utilities {

namespace sorted_mapping_detail {

template <class Mapping, class Less>
auto sorted_items(const Mapping& mapping, Less less) {
  using Key = std::remove_const_t<typename std::ranges::range_value_t<Mapping>::first_type>;
  using Value = typename std::ranges::range_value_t<Mapping>::second_type;
  std::vector<std::pair<Key, Value>> items(std::ranges::begin(mapping), std::ranges::end(mapping));
  std::ranges::stable_sort(items, less);
  nlohmann::ordered_map<Key, Value> sorted;
  for (auto& [key, value] : items) sorted.emplace(std::move(key), std::move(value));
  return sorted;
}

}  // namespace sorted_mapping_detail

// `mapping` is any range of key/value pairs (std::map, an ordered map, a vector of pairs).
template <class Mapping>
auto SortDictByValues(const Mapping& mapping) {
  return sorted_mapping_detail::sorted_items(mapping, [](const auto& a, const auto& b) { return a.second < b.second; });
}

template <class Mapping>
auto SortDictByKeys(const Mapping& mapping) {
  return sorted_mapping_detail::sorted_items(mapping, [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace qel::utilities
