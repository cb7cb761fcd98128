#pragma once
// A settings mapping whose members are reached by name, as a copy that later changes to
// the source do not reach.
// Thread safety: a plain value; const use from several threads is safe.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace qel {

// Wraps one plain-data value. A mapping's members are reached with `obj["Log_Disable"]`
// (throws qel::Error naming the member when there is none), a list's items with
// `obj[0]`; both give objects of this kind again, so nested mappings, in lists too, are
// reached the same way: `obj["Servers"][0]["Host"].as<std::string>()`.
class SettingsObject {
 public:
  explicit SettingsObject(nlohmann::json value) : value_(std::move(value)) {}

  SettingsObject operator[](std::string_view member) const;
  SettingsObject operator[](std::size_t index) const;
  // Disambiguates a literal index such as obj[0] from a member name.
  SettingsObject operator[](int index) const { return (*this)[static_cast<std::size_t>(index)]; }

  bool has(std::string_view member) const;
  std::size_t size() const { return value_.size(); }

  template <class T>
  T as() const {
    return value_.get<T>();
  }
  const nlohmann::json& value() const { return value_; }

 private:
  nlohmann::json value_;
};

}  // namespace qel
