#include "gui/services/settings_service.h"

#include "qel/utilities/atomic_file.h"
#include "qel/utilities/bounded_read.h"
#include "qel/settings/yaml_documents.h"
#include "qel/settings/yaml_scalar.h"
#include "qel/settings/yaml_settings.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QtDebug>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <filesystem>

namespace gui {
namespace {

// A control character other than the tab cannot stand in a one-line value as written.
bool needsEscapes(QChar c) { return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f; }

QString doubleQuoted(const QString& value) {
  QString quoted = QStringLiteral("\"");
  for (QChar c : value) {
    switch (c.unicode()) {
      case '\\': quoted += QLatin1String("\\\\"); break;
      case '"': quoted += QLatin1String("\\\""); break;
      case '\n': quoted += QLatin1String("\\n"); break;
      case '\r': quoted += QLatin1String("\\r"); break;
      case '\t': quoted += QLatin1String("\\t"); break;
      default:
        if (needsEscapes(c)) quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else quoted += c;
    }
  }
  return quoted + u'"';
}

// Values that a YAML reader would not give back as the same text when written plain: the
// empty text, numbers, booleans and nulls, a leading indicator character, and tabs (which
// YAML strips at the ends of a plain value).
bool readsBackChanged(const QString& value) {
  static const QString kIndicators = QStringLiteral("-?:,[]{}#&*!|>'\"%@`");
  return value.isEmpty() || kIndicators.contains(value.front()) || value.contains(u'\t') ||
         qel::plain_scalar_kind(value.toStdString()) != qel::YamlScalarKind::Text;
}

// The text of one of the window's own files, nullopt when there is none to read. A folder of
// that name is no file, as on a first start; a FIFO, a device or a file of gigabytes is said
// once instead of holding or filling the window's process.
std::optional<std::string> readOwnFile(const QString& path) {
  const std::filesystem::path file(path.toStdU16String());
  try {
    return qel::utilities::read_bounded_file(file, qel::utilities::kSettingsReadLimit);
  } catch (const qel::utilities::UnreadFile& error) {
    if (!QFileInfo(path).isDir())
      qWarning().noquote() << QString::fromStdString(qel::utilities::ignoring_file_warning(file, error.what()));
    return std::nullopt;
  }
}

}  // namespace

Settings SettingsService::load() {
  const QString path = _configPath();
  const std::filesystem::path file(path.toStdU16String());
  try {
    const std::optional<std::string> read = readOwnFile(path);
    if (!read) return {};
    const QByteArray bytes = QByteArray::fromStdString(*read);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError() || text.trimmed().isEmpty()) return {};

    const std::vector<YAML::Node> documents = qel::load_yaml_documents(*read);
    if (documents.size() != 1 || !documents.front().IsMap()) return {};
    auto map = nlohmann::json::object();
    qel::YamlBudget budget(read->size());
    for (const auto& entry : documents.front()) {
      nlohmann::json key = qel::yaml_to_json(entry.first, budget);
      if (!key.is_string()) return {};
      const std::string& name = key.get_ref<const std::string&>();
      if (map.contains(name))
        qWarning().noquote() << QString::fromStdString(qel::duplicate_key_warning(file.string(), name));
      // Every value of the record is text, used as written: 007 stays 007.
      map[name] = qel::yaml_to_json(entry.second, budget, qel::YamlScalars::as_written);
    }
    return Settings::fromYaml(map);
  } catch (const qel::YamlBudgetExceeded& error) {
    // Not a file the GUI wrote: say why the settings are gone, once, instead of growing.
    qWarning().noquote() << "Warning: ignoring" << path + QLatin1Char(':') << error.what();
    return {};
  } catch (const std::exception&) {
    // Whatever is wrong with the file, the GUI starts as on a first run.
    return {};
  }
}

void SettingsService::save(const Settings& settings) {
  std::filesystem::create_directories(std::filesystem::path(_configDir().toStdU16String()));
  QString text;
  for (const auto& [key, value] : settings.toYaml()) text += key + QLatin1String(": ") + _yamlEscape(value) + u'\n';
  const QByteArray bytes = text.toUtf8();
  // The file may hold the token: private after every write, also over a file that was not.
  qel::utilities::write_file_atomically(std::filesystem::path(_configPath().toStdU16String()),
                                        std::string_view(bytes.constData(), bytes.size()),
                                        qel::utilities::kPrivateFilePerms, qel::utilities::ExistingPerms::replace);
}

std::optional<int> SettingsService::loadConsoleHeight() {
  try {
    const std::optional<std::string> read = readOwnFile(_statePath());
    if (!read) return std::nullopt;
    // The same bounded parse as the settings: a hostile file ends the read, never the window.
    const std::vector<YAML::Node> documents = qel::load_yaml_documents(*read);
    if (documents.size() != 1 || !documents.front().IsMap()) return std::nullopt;
    const YAML::Node height = documents.front()["console_height"];
    if (!height.IsScalar()) return std::nullopt;
    return height.as<int>();
  } catch (const std::exception&) {
    // A file the window did not write is forgotten: the console opens at its usual height.
    return std::nullopt;
  }
}

void SettingsService::saveConsoleHeight(int height) {
  std::filesystem::create_directories(std::filesystem::path(_configDir().toStdU16String()));
  const std::string text = "console_height: " + std::to_string(height) + '\n';
  qel::utilities::write_file_atomically(std::filesystem::path(_statePath().toStdU16String()), text);
}

QString SettingsService::_configDir() {
  // Only HOME counts here; without it the folder is relative to the working folder.
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) return QStringLiteral(".projects");
  return home + (home.endsWith(u'/') ? QLatin1String(".projects") : QLatin1String("/.projects"));
}

QString SettingsService::_configPath() { return _configDir() + QLatin1String("/projects.yml"); }

QString SettingsService::_statePath() { return _configDir() + QLatin1String("/gui-state.yml"); }

QString SettingsService::_yamlEscape(const QString& value) {
  if (std::any_of(value.begin(), value.end(), needsEscapes)) return doubleQuoted(value);
  const bool quoted = value.contains(u':') || value.contains(u'#') || value.contains(u'\'') || value.contains(u'"') ||
                      value.startsWith(u' ') || value.endsWith(u' ') || readsBackChanged(value);
  if (!quoted) return value;
  return u'\'' + QString(value).replace(u'\'', QLatin1String("''")) + u'\'';
}

}  // namespace gui
