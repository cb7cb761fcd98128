/*
 * Member and item lookups on the wrapped value: each checks that the value is a mapping or a list
 * that holds the target, throws qel::Error naming the member or index otherwise, and wraps the
 * found value in a new SettingsObject.
 */
#include "qel/settings/settings_object.h"

#include "qel/error.h"

#include <stdexcept>

namespace qel {

SettingsObject SettingsObject::operator[](std::string_view member) const {
  if (!has(member)) throw Error("Settings have no member " + std::string(member));
  return SettingsObject(value_.find(member).value());
}

SettingsObject SettingsObject::operator[](std::size_t index) const {
  if (!value_.is_array() || index >= value_.size())
    throw Error("Settings have no item " + std::to_string(index));
  return SettingsObject(value_[index]);
}

bool SettingsObject::has(std::string_view member) const {
  return value_.is_object() && value_.find(member) != value_.end();
}

}  // namespace qel
