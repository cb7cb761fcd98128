/*
 * Keeps one settings mapping in a YAML file. Path joins the directory and file name and normalises
 * the result lexically for the given platform. Load reads the file through a size-bounded reader,
 * first checks that parsing comes to an end, then converts the single document under a budget,
 * turning every failure into the empty mapping. Save emits plain data as YAML, quoting texts that
 * would read back as another type and keeping floats recognisable as floats, then replaces the
 * file atomically.
 */
#include "qel/settings/yaml_settings.h"

#include "qel/error.h"

#include "qel/settings/yaml_documents.h"
#include "qel/settings/yaml_scalar.h"
#include "qel/utilities/atomic_file.h"
#include "qel/utilities/bounded_read.h"
#include "qel/utilities/printable.h"

#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qel {

namespace {

// A backslash separates components only on Windows; elsewhere it is an ordinary character of a
// name.
bool is_separator(char c, Platform platform) { return c == '/' || (platform == Platform::Windows && c == '\\'); }

// Recognises a drive prefix such as "C:" only on Windows, and only for an ASCII letter.
bool has_drive(std::string_view path, Platform platform) {
  return platform == Platform::Windows && path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

bool is_absolute(std::string_view path, Platform platform) {
  return (!path.empty() && is_separator(path[0], platform)) || has_drive(path, platform);
}

// Traced: "a//b/./../c" gives "a/c", "/../x" gives "/x" and "../a/.." gives "..", with a drive
// prefix such as "C:" kept in front.
std::string normalise(std::string_view path, Platform platform) {
  const char separator = platform == Platform::Windows ? '\\' : '/';
  std::string prefix;
  if (has_drive(path, platform)) {
    prefix = path.substr(0, 2);
    path.remove_prefix(2);
  }
  const bool rooted = !path.empty() && is_separator(path[0], platform);

  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t end = 0;
    while (end < path.size() && !is_separator(path[end], platform)) ++end;
    std::string_view part = path.substr(0, end);
    // The separator after the component is consumed too, unless the component ran to the end of
    // the text.
    path.remove_prefix(end < path.size() ? end + 1 : end);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." that cannot fold into an earlier name is kept in a relative path, so a leading
      // "../.." survives.
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!rooted) parts.push_back(part);  // above the root there is nothing to leave
      continue;
    }
    parts.push_back(part);
  }

  std::string result = prefix;
  if (rooted) result += separator;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) result += separator;
    result += parts[i];
  }
  // A path that folds away entirely, such as "a/..", becomes ".".
  return result.empty() ? "." : result;
}

// The shortest text that reads back as the same float, and as a float: a whole number
// keeps a ".0" (1.0 written as 1 would load as an integer), and -0.0 keeps its sign.
std::string float_text(double value) {
  if (std::isnan(value)) return ".nan";
  if (std::isinf(value)) return value < 0 ? "-.inf" : ".inf";
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  // Traced: 1.0 gives "1" from to_chars and becomes "1.0", -0.0 becomes "-0.0", and 1e20 gives
  // "1e+20", which keeps its 'e'.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

void emit(YAML::Emitter& out, const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null: out << YAML::Null; break;
    case Type::boolean: out << value.get<bool>(); break;
    case Type::number_integer: out << value.get<std::int64_t>(); break;
    case Type::number_unsigned: out << value.get<std::uint64_t>(); break;
    // Passed to the emitter as text, which it leaves plain, so "1.0" reads back as a float on
    // Load.
    case Type::number_float: out << float_text(value.get<double>()); break;
    case Type::string: {
      const auto& text = value.get_ref<const std::string&>();
      // The emitter leaves texts such as 12, true or ~ plain, which read back as other types.
      if (plain_scalar_kind(text) != YamlScalarKind::Text) out << YAML::DoubleQuoted;
      out << text;
      break;
    }
    case Type::array:
      out << YAML::BeginSeq;
      for (const auto& item : value) emit(out, item);
      out << YAML::EndSeq;
      break;
    case Type::object:
      out << YAML::BeginMap;
      for (const auto& [key, item] : value.items()) {
        out << YAML::Key;
        // Keys go through emit as texts too, so a key such as "true" or "12" is quoted and reads
        // back as the same text.
        emit(out, key);
        out << YAML::Value;
        emit(out, item);
      }
      out << YAML::EndMap;
      break;
    case Type::binary:
    case Type::discarded:
      throw Error("settings value cannot be written as YAML: " + std::string(value.type_name()));
  }
}

}  // namespace

YAMLSettings::YAMLSettings(std::string dir, std::string filename) : dir(std::move(dir)), filename(std::move(filename)) {}

std::string YAMLSettings::Path(Platform platform) const {
  // An absolute filename ignores dir, and an empty dir leaves filename to stand alone.
  if (dir.empty() || is_absolute(filename, platform)) return normalise(filename, platform);
  const char separator = platform == Platform::Windows ? '\\' : '/';
  std::string joined = dir;
  // dir is known to be non-empty here, so back() is valid; a dir that already ends in a separator
  // gets no second one.
  if (!is_separator(joined.back(), platform)) joined += separator;
  return normalise(joined + filename, platform);
}

nlohmann::json YAMLSettings::Load(YamlScalars scalars) const {
  const std::string path = Path();
  try {
    std::optional<std::string> read;
    try {
      read = utilities::read_bounded_file(path, utilities::kSettingsReadLimit);
    } catch (const utilities::UnreadFile& e) {
      // A file the reader refuses is reported on standard error and treated like an empty one.
      std::cerr << utilities::ignoring_file_warning(path, e.what()) << '\n';
      return nlohmann::json::object();
    }
    if (!read) return nlohmann::json::object();
    const std::string& text = *read;
    // Runs the bounded first pass, so a parser that never finishes throws here and ends in the
    // catch below.
    auto documents = load_yaml_documents(text);
    // Two documents are as unreadable as broken YAML to a single-document reader.
    if (documents.size() != 1) return nlohmann::json::object();
    // Sized by the text that was actually read, so alias expansion is limited to ten values per
    // byte.
    YamlBudget budget(text.size());
    std::vector<std::string> duplicates;
    auto settings = yaml_to_json(documents.front(), budget, scalars, &duplicates);
    for (const auto& key : duplicates) std::cerr << duplicate_key_warning(path, key) << '\n';
    // A list or a single value comes back as it was written; the caller decides.
    return settings.is_null() ? nlohmann::json::object() : settings;
  } catch (const std::exception&) {
    return nlohmann::json::object();
  }
}

void YAMLSettings::Save(const nlohmann::json& settings) const {
  YAML::Emitter out;
  emit(out, settings);
  // The emitter reports misuse through its state instead of throwing, so it is checked before
  // anything is written.
  if (!out.good()) throw Error("settings cannot be written as YAML: " + out.GetLastError());
  std::string text = std::string(out.c_str()) + "\n";

  std::filesystem::path path = Path();
  // Only the folders are created here; the file itself is written by write_file_atomically.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  utilities::write_file_atomically(path, text);
}

std::string duplicate_key_warning(const std::string& path, const std::string& key) {
  return "Warning: " + utilities::printable(path) + ": '" + utilities::printable(key) +
         "' is set twice; the last value is used";
}

}  // namespace qel
