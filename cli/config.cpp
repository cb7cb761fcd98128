#include "cli/config.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <vector>

#include <yaml-cpp/yaml.h>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "qel/settings/yaml_documents.h"
#include "qel/settings/yaml_scalar.h"
#include "qel/utilities/atomic_file.h"
#include "qel/utilities/bounded_read.h"
#include "qel/utilities/file.h"
#include "qel/utilities/printable.h"
#include "qel/utilities/utf8_path.h"

namespace fs = std::filesystem;

namespace cli {

nlohmann::json settings = nlohmann::json::object();

namespace {

// Settled before the arguments are read, so that the Windows legacy copy also happens on a
// run that only shows the help screen.
[[maybe_unused]] const fs::path& settled_at_start = PROJECTS_CONFIG_DIR();

std::string scalar_text(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_float()) {
    // JSON has no spelling for these; YAML's own does.
    double number = value.get<double>();
    if (std::isnan(number)) return ".nan";
    if (std::isinf(number)) return number < 0 ? "-.inf" : ".inf";
  }
  return value.dump();
}

// The token gives access to the user's repositories; a settings file that others can read
// hands it to them. Said once per run, on standard error, so piped output stays as it is.
void warn_if_token_readable(const fs::path& file, const nlohmann::json& cfg) {
#ifndef _WIN32
  static bool warned = false;
  if (warned || !cfg.is_object()) return;
  auto token = cfg.find("git_token");
  if (token == cfg.end() || token->is_null() || (token->is_string() && token->get_ref<const std::string&>().empty()))
    return;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || (info.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
  warned = true;
  const std::string shown = qel::utilities::printable(file.string());
  std::cerr << "Warning: " << shown << " holds a token and is readable by others; run: chmod 600 " << shown
            << std::endl;
#else
  (void)file;
  (void)cfg;
#endif
}

}  // namespace

fs::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return qel::utilities::utf8_path(home);
#ifdef _WIN32
  if (const char* profile = std::getenv("USERPROFILE"); profile && *profile) return qel::utilities::utf8_path(profile);
#else
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
#endif
  return {};
}

fs::path _windows_config_dir(const fs::path& appdata) {
  const fs::path current = appdata / "projects";
  const fs::path legacy = appdata / ".projects";
  const fs::path file(PROJECTS_CONFIG_FILE);
  std::error_code ec;
  if (fs::exists(current / file, ec) || !fs::is_regular_file(legacy / file, ec)) return current;
  try {
    fs::create_directories(current);
    // Through a temporary file: a copy cut short must not pass for the settings next time.
    auto text = qel::utilities::read_bounded_file(legacy / file, qel::utilities::kSettingsReadLimit);
    if (!text) return legacy;
    qel::utilities::write_file_atomically(current / file, *text);
    return current;
  } catch (const std::exception&) {
    return legacy;
  }
}

fs::path _projects_config_dir() {
#ifdef _WIN32
  const char* appdata = std::getenv("APPDATA");
  return _windows_config_dir(qel::utilities::utf8_path(appdata ? appdata : ""));
#else
  return home_folder() / ".config" / "projects";
#endif
}

const fs::path& PROJECTS_CONFIG_DIR() {
  static const fs::path dir = _projects_config_dir();
  return dir;
}

fs::path _gui_config_dir() { return home_folder() / ".projects"; }

const fs::path& _settings_file() {
  static const fs::path file = [] {
    fs::path own = PROJECTS_CONFIG_DIR() / PROJECTS_CONFIG_FILE;
    fs::path gui = _gui_config_dir() / PROJECTS_CONFIG_FILE;
    std::error_code ec;
    return !fs::exists(own, ec) && fs::exists(gui, ec) ? gui : own;
  }();
  return file;
}

const qel::YAMLSettings& yaml() {
  static const qel::YAMLSettings store(_settings_file().parent_path().string(), std::string(PROJECTS_CONFIG_FILE));
  return store;
}

void load_settings() {
  // Every key the tool reads is text, used as written: 007 stays 007, an all-digit token
  // keeps its digits.
  settings = yaml().Load(qel::YamlScalars::as_written);
  warn_if_token_readable(yaml().Path(), settings);
}

nlohmann::json _load_gui_settings(const fs::path& file) {
  std::optional<std::string> read;
  try {
    read = qel::utilities::read_bounded_file(file, qel::utilities::kSettingsReadLimit);
  } catch (const qel::utilities::UnreadFile& e) {
    // A FIFO, a device or a file of gigabytes is no settings file: the command goes on
    // without one.
    std::cerr << qel::utilities::ignoring_file_warning(file, e.what()) << std::endl;
    return nlohmann::json::object();
  }
  if (!read) return nlohmann::json::object();
  const std::string& text = *read;
  try {
    std::vector<YAML::Node> documents = qel::load_yaml_documents(text);
    if (documents.empty()) return nlohmann::json::object();
    if (documents.size() > 1) throw std::runtime_error("expected a single document, found " + std::to_string(documents.size()));
    // A document of nothing but comments reads as null.
    if (documents.front().IsNull()) return nlohmann::json::object();
    qel::YamlBudget budget(text.size());
    std::vector<std::string> duplicates;
    nlohmann::json cfg = qel::yaml_to_json(documents.front(), budget, qel::YamlScalars::as_written, &duplicates);
    for (const auto& key : duplicates) std::cerr << qel::duplicate_key_warning(file.string(), key) << std::endl;
    warn_if_token_readable(file, cfg);
    return cfg;
  } catch (const YAML::Exception& e) {
    throw std::runtime_error(e.what());
  } catch (const qel::Error& e) {
    throw std::runtime_error(e.what());
  }
}

std::optional<std::string> setting_text(const nlohmann::json& cfg, std::string_view key) {
  if (!cfg.is_object()) return std::nullopt;
  auto it = cfg.find(key);
  if (it == cfg.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) {
    // A NUL or an escape in a host, a path or a token changes what it names, and YAML
    // readers differ on them; such a value is refused, not cut or passed on.
    if (qel::utilities::has_control_character(it->get_ref<const std::string&>(), true))
      throw SettingsError("Invalid '" + qel::utilities::printable(key) +
                          "' in settings: expected text, found a control character.");
    return it->get<std::string>();
  }
  if (it->is_structured())
    throw SettingsError("Invalid '" + std::string(key) + "' in settings: expected text, found a " +
                        (it->is_array() ? "list." : "mapping."));
  return scalar_text(*it);
}

std::optional<std::string> _resolve_dir(const std::optional<std::string>& d) {
  if (!d) return std::nullopt;
  if (*d != "~" && !d->starts_with("~/")) return d;
  std::string home = home_folder().string();
  if (home.empty()) return d;
  // A home of "/" must not give "//code".
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  std::string resolved = home == "/" ? d->substr(1) : home + d->substr(1);
  return resolved.empty() ? "/" : resolved;
}

std::optional<std::string> _detect_vcs(const nlohmann::json& cfg) {
  if (!cfg.is_object()) return std::nullopt;
  if (auto vcs = cfg.find("vcs"); vcs != cfg.end() && vcs->is_string() && (*vcs == "hg" || *vcs == "git"))
    return vcs->get<std::string>();
  if (cfg.contains("hg_host")) return "hg";
  if (cfg.contains("git_host")) return "git";
  return std::nullopt;
}

}  // namespace cli
