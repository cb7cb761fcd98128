/*
 * Reads and writes the settings record through one table that pairs each file key with a pointer
 * to its field. Because of that, fromYaml and toYaml share the same keys and order. resolvedDir
 * expands a leading tilde from the environment.
 */
#include "gui/models/settings.h"

#include "qel/utilities/printable.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace gui {
namespace {

// Field and file key, in the file's order.
struct Field {
  const char* key;
  // A pointer to a data member; `settings.*member` reaches that field in a given record.
  std::optional<QString> Settings::*member;
};

// toYaml writes entries in this order.
constexpr Field kFields[] = {
    {"dir", &Settings::dir},           {"hg_host", &Settings::hgHost},
    {"hg_root", &Settings::hgRoot},    {"git_host", &Settings::gitHost},
    {"git_root", &Settings::gitRoot},  {"git_token", &Settings::gitToken},
    {"active", &Settings::active},     {"editor", &Settings::editor},
};

}  // namespace

Settings Settings::fromYaml(const nlohmann::json& map) {
  if (!map.is_object()) throw std::invalid_argument("Settings must be a mapping");
  Settings settings;
  for (const Field& field : kFields) {
    auto it = map.find(field.key);
    // A null value is treated like a missing key.
    if (it == map.end() || it->is_null()) continue;
    if (!it->is_string()) throw std::invalid_argument(std::string("Setting '") + field.key + "' is not text");
    // A NUL or an escape would change what a host, path or token names: refused like a
    // value that is not text.
    if (qel::utilities::has_control_character(it->get_ref<const std::string&>(), true))
      throw std::invalid_argument(std::string("Setting '") + field.key + "' holds a control character");
    // The field is set only after both checks pass. A later throw discards the whole record.
    settings.*field.member = QString::fromStdString(it->get<std::string>());
  }
  return settings;
}

QList<std::pair<QString, QString>> Settings::toYaml() const {
  QList<std::pair<QString, QString>> entries;
  for (const Field& field : kFields) {
    // Absent fields are skipped, while a present empty text is still written.
    if (const auto& value = this->*field.member) entries.append({QString::fromLatin1(field.key), *value});
  }
  return entries;
}

std::optional<QString> Settings::resolvedDir() const {
  if (!dir) return std::nullopt;
  auto home = [](std::optional<QString> fallback) -> std::optional<QString> {
    if (qEnvironmentVariableIsSet("HOME")) return qEnvironmentVariable("HOME");
    if (qEnvironmentVariableIsSet("USERPROFILE")) return qEnvironmentVariable("USERPROFILE");
    return fallback;
  };
  // With neither variable set, "~" itself comes back.
  if (*dir == QLatin1String("~")) return home(*dir);
  // With HOME set to "/home/u", "~/src" becomes "/home/u/src".
  if (dir->startsWith(QLatin1String("~/"))) return *home(QString()) + u'/' + dir->mid(2);
  return dir;
}

}  // namespace gui
