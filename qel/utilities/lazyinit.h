#pragma once
// A value computed on first read and kept on its object. Give the member the name of
// the computing function with "_lazy_" in front:
//
//   const Index& index() const { return _lazy_index.get([&] { return buildIndex(); }); }
//   lazyinit<Index> _lazy_index;
// Thread safety: not safe: the first read computes and stores without a lock; one thread per object.

#include <optional>

namespace qel::utilities {

template <class T>
class lazyinit {
 public:
  // Later reads return the stored value without calling `compute`. A `compute` that
  // throws stores nothing, so the next read tries again.
  template <class Compute>
  const T& get(Compute&& compute) const {
    if (!_value) _value.emplace(compute());
    return *_value;
  }

 private:
  mutable std::optional<T> _value;
};

}  // namespace qel::utilities
