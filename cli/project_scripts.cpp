#include "cli/project_scripts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <unordered_map>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

#include "cli/script_help.h"
#include "qel/shell/process.h"
#include "qel/shell/system_name.h"
#include "qel/utilities/printable.h"
#include "qel/utilities/utf8_path.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

bool is_platform_tag(std::string_view part) {
  for (auto tag : _PLATFORMS)
    if (part == tag) return true;
  return false;
}

struct ScriptName {
  std::string_view command;
  std::optional<std::string_view> variant;
  std::optional<std::string_view> platform;
};

// Splits the name (extension stripped) at its dots: command[.variant][.platform]; a name of
// four or more parts is the default script of its first part.
ScriptName classify(std::string_view stem) {
  std::string_view parts[4];
  size_t count = 0;
  while (true) {
    auto dot = stem.find('.');
    if (count == 3) return {parts[0], {}, {}};
    parts[count++] = stem.substr(0, dot);
    if (dot == std::string_view::npos) break;
    stem.remove_prefix(dot + 1);
  }
  switch (count) {
    case 1:
      return {parts[0], {}, {}};
    case 2:
      if (is_platform_tag(parts[1])) return {parts[0], {}, parts[1]};
      return {parts[0], parts[1], {}};
    default:
      if (is_platform_tag(parts[2])) return {parts[0], parts[1], parts[2]};
      return {parts[0], parts[1], {}};
  }
}

struct ScriptFile {
  std::optional<std::string> variant;
  std::optional<std::string> platform;
  std::string file;
};

// The script files of one command before the platform is chosen.
struct CommandFiles {
  std::string name;
  std::vector<ScriptFile> files;
  std::vector<std::string> variant_order;

  void add(const ScriptName& name, const std::string& file) {
    if (name.variant && std::find(variant_order.begin(), variant_order.end(), *name.variant) == variant_order.end())
      variant_order.emplace_back(*name.variant);
    // Sorted input makes the later of two names with the same parts win: build.sh over build.bat.
    for (ScriptFile& known : files) {
      if (known.variant == name.variant && known.platform == name.platform) {
        known.file = file;
        return;
      }
    }
    files.push_back({name.variant ? std::optional<std::string>(*name.variant) : std::nullopt,
                     name.platform ? std::optional<std::string>(*name.platform) : std::nullopt, file});
  }

  // The script of the variant (or the default) for the platform, else its untagged one.
  const std::string* pick(const std::optional<std::string>& variant, const std::string& platform) const {
    const std::string* untagged = nullptr;
    for (const ScriptFile& known : files) {
      if (known.variant != variant) continue;
      if (known.platform == platform) return &known.file;
      if (!known.platform) untagged = &known.file;
    }
    return untagged;
  }
};

bool is_script_name(std::string_view name) {
  return (name.size() > 3 && name.ends_with(".sh")) || (name.size() > 4 && name.ends_with(".bat"));
}

std::string_view stem_of(std::string_view name) { return name.substr(0, name.rfind('.')); }

// Whether the script file belongs to the command `only` (any command without it). A
// command is the part of the name before its first dot, so a name that does not begin with
// `only` and a dot is passed over without being split: a dispatch meets every other
// command's files too, and most of its listing time went into splitting them.
bool belongs_to(std::string_view name, std::optional<std::string_view> only) {
  if (!only) return true;
  if (name.size() <= only->size() || !name.starts_with(*only) || name[only->size()] != '.') return false;
  return classify(stem_of(name)).command == *only;
}

[[noreturn]] void cannot_list(const fs::path& dir, std::error_code ec) {
  throw std::runtime_error("cannot list " + dir.string() + ": " + ec.message());
}

// The names of the script files in the folder, sorted in character-code order.
std::vector<std::string> list_scripts(const fs::path& dir, std::optional<std::string_view> only) {
  std::vector<std::string> names;
#ifndef _WIN32
  // Plain readdir: the help screen and every dispatch list the folder, and the entry type
  // mostly comes with the name, so only links and unknown types cost a stat.
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) cannot_list(dir, {errno, std::generic_category()});
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (!is_script_name(name) || !belongs_to(name, only)) continue;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      regular = ::fstatat(::dirfd(folder), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names.emplace_back(name);
    errno = 0;
  }
  int code = errno;
  ::closedir(folder);
  if (code != 0) cannot_list(dir, {code, std::generic_category()});
#else
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) cannot_list(dir, ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) cannot_list(dir, ec);
    std::string name = it->path().filename().string();
    std::error_code type_ec;
    if (!belongs_to(name, only)) continue;
    if (is_script_name(name) && it->is_regular_file(type_ec)) names.push_back(std::move(name));
  }
  if (ec) cannot_list(dir, ec);
#endif
  std::sort(names.begin(), names.end());
  return names;
}

std::string name_as_description(const std::string& name) {
  std::string text = name;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i] == '_' ? ' ' : text[i];
    text[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(c))
                                       : std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}


}  // namespace

std::string _current_platform() {
  if (qel::host_platform() == qel::Platform::MacOS) return "macos";
  std::string system = qel::system_name();
  for (char& c : system) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return system;
}

const std::string* ScriptEntry::variant_file(std::string_view variant) const {
  for (const auto& [name, file] : variants)
    if (name == variant) return &file;
  return nullptr;
}

const ScriptEntry* ScriptTable::find(std::string_view name) const {
  for (const auto& [command, entry] : commands)
    if (command == name) return &entry;
  return nullptr;
}

std::optional<ScriptTable> _discover_project_scripts(const fs::path& base_dir, const std::string& platform,
                                                     Descriptions descriptions, std::optional<std::string_view> only) {
  const fs::path dir = base_dir / ".project";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;

  std::vector<std::string> files;
  try {
    files = list_scripts(dir, only);
  } catch (const std::runtime_error& e) {
    // The tool's own commands and its help screen still work without the project's; the
    // help screen, the name lookup and the fallbacks each list the folder, so say it once.
    static bool warned = false;
    if (!warned) std::cerr << "Warning: " << e.what() << '\n';
    warned = true;
    return std::nullopt;
  }
  std::vector<CommandFiles> commands;
  std::unordered_map<std::string, size_t> index;
  for (const std::string& file : files) {
    ScriptName name = classify(stem_of(file));
    // A name such as ".sh" or ".x.sh" has no command to type.
    if (name.command.empty()) continue;
    auto [at, added] = index.try_emplace(std::string(name.command), commands.size());
    if (added) commands.push_back({at->first, {}, {}});
    commands[at->second].add(name, file);
  }

  const fs::path dot_project = fs::absolute(dir).lexically_normal();
  ScriptTable table;
  for (const CommandFiles& command : commands) {
    ScriptEntry entry;
    entry.dot_project = dot_project;
    if (auto file = command.pick(std::nullopt, platform)) entry.base_file = *file;
    for (const auto& variant : command.variant_order)
      if (auto file = command.pick(variant, platform)) entry.variants.emplace_back(variant, *file);
    if (!entry.base_file && entry.variants.empty()) continue;
    if (descriptions == Descriptions::read) entry.desc = _describe_entry(command.name, entry);
    table.commands.emplace_back(command.name, std::move(entry));
  }
  if (table.commands.empty()) return std::nullopt;
  return table;
}

std::optional<ScriptEntry> _find_project_script(const fs::path& base_dir, std::string_view name) {
  auto table = _discover_project_scripts(base_dir, _current_platform(), Descriptions::skip, name);
  if (!table) return std::nullopt;
  if (const ScriptEntry* entry = table->find(name)) return *entry;
  return std::nullopt;
}

std::string _describe_entry(const std::string& name, const ScriptEntry& entry) {
  const std::string& file = entry.base_file ? *entry.base_file : entry.variants.front().second;
  if (auto help = _extract_script_help(entry.dot_project / qel::utilities::utf8_path(file))) return std::move(*help);
  return qel::utilities::printable(name_as_description(name));
}

std::vector<std::string> _script_command(const fs::path& path, const std::optional<fs::path>& cwd) {
  if (!path.string().ends_with(".sh")) return {path.string()};
  fs::path shown = path;
  if (cwd) {
    auto relative = fs::absolute(path).lexically_normal().lexically_relative(fs::absolute(*cwd).lexically_normal());
    if (!relative.empty()) shown = relative;
  }
  // The generic form writes Windows separators as '/', which bash reads everywhere; on
  // POSIX a backslash is part of a file name and stays as it is.
  return {"bash", shown.generic_string()};
}

int _run_project_script(const ScriptEntry& entry, const std::string& file, const std::vector<std::string>& args) {
  const fs::path path = entry.dot_project / qel::utilities::utf8_path(file);
  const fs::path root = entry.dot_project.parent_path();
  std::vector<std::string> argv = _script_command(path, root);
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    // The tool stays to report the script's status; signals sent to it go to the script.
    return qel::run_process({.argv = argv, .cwd = root, .forward_signals = true}).status;
  } catch (const qel::SpawnError& e) {
    std::cerr << "Error: cannot start script " << qel::utilities::printable(path.lexically_relative(root).generic_string())
              << ": " << e.what() << '\n';
    return e.shell_status();
  }
}

}  // namespace cli
