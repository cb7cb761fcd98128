/*
 * Finds the modules that a project's scripting-language sources import and installs each from a
 * JSON dependency map, then prints a summary. ScanForImportsInDirs lists files through Walk, a
 * depth-first listing sorted by name, by way of GetAllFilePathsRecursive and
 * GetAllFilesAndDirsRecursive; it drops standard, ignored and project-own names.
 * InstallDependencies calls InstallDependency once per module, passing a running fraction that
 * picks the progress glyph. InstallDependency tries the installer table, then each package manager
 * of the platform, then the custom notes, gathering everything into one InstallResult.
 * CompileQtUIFiles runs pyuic5 on each .ui file under the working folder. All reporting goes to
 * standard output through DevEnv::Log.
 */
#include "qel/project/dev_env.h"

#include "qel/error.h"

#include "qel/project/pty_run.h"
#include "qel/python/interpreter.h"
#include "qel/shell/process.h"
#include "qel/shell/system_name.h"
#include "qel/utilities/file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using nlohmann::json;

namespace qel {

namespace {

// The package installer: its key in the dependency map and its command that carries the
// language's major version. (Its plain name, `pip`, would only serve a load-time install of
// the command-line parser, which programs here carry compiled in.)
constexpr const char* kInstallerKey = "pip";
constexpr const char* kInstallerCommand = "pip3";
constexpr const char* kSourceExtension = ".py";

// Standard modules of the scripting language, old and new spellings, that no installer
// provides. The interpreter adds its compiled-in modules and built-ins at run time.
const std::vector<std::string> kStandardModules = {
    "BaseHTTPServer", "CGIHTTPServer", "ConfigParser", "Cookie", "HTMLParser", "Queue", "SimpleHTTPServer",
    "SocketServer", "StringIO", "Tkinter", "UserDict", "UserList", "UserString", "__builtin__", "_winreg",
    "cPickle", "cStringIO", "cookielib", "copy_reg", "htmlentitydefs", "httplib", "robotparser", "thread",
    "tkMessageBox", "urllib2", "urlparse", "xmlrpclib", "__future__", "abc", "argparse", "array", "ast",
    "asyncio", "atexit", "base64", "binascii", "bisect", "builtins", "bz2", "calendar", "cgi", "cmath", "cmd",
    "codecs", "collections", "colorsys", "concurrent", "configparser", "contextlib", "copy", "copyreg", "csv",
    "ctypes", "curses", "dataclasses", "datetime", "dbm", "decimal", "difflib", "dis", "distutils", "email",
    "enum", "errno", "fcntl", "filecmp", "fnmatch", "fractions", "ftplib", "functools", "gc", "getopt",
    "getpass", "gettext", "glob", "gzip", "hashlib", "heapq", "hmac", "html", "http", "imaplib", "importlib",
    "inspect", "io", "ipaddress", "itertools", "json", "keyword", "locale", "logging", "lzma", "math",
    "mimetypes", "mmap", "msvcrt", "multiprocessing", "numbers", "operator", "os", "pathlib", "pickle",
    "platform", "pprint", "queue", "random", "re", "reprlib", "select", "shlex", "shutil", "signal", "smtplib",
    "socket", "socketserver", "sqlite3", "ssl", "stat", "statistics", "string", "struct", "subprocess", "sys",
    "tempfile", "textwrap", "threading", "time", "timeit", "tkinter", "traceback", "types", "typing",
    "unittest", "urllib", "uuid", "warnings", "weakref", "winreg", "xml", "xmlrpc", "zipfile", "zlib",
};

std::string trim(std::string_view text) {
  const char* blanks = " \t\r\n\f\v";
  auto first = text.find_first_not_of(blanks);
  // All-blank text gives an empty string.
  if (first == std::string_view::npos) return "";
  auto last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// substr clamps, so a text shorter than the prefix simply compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// UTF-8 continuation bytes have the form 10xxxxxx.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t utf8_length(std::string_view text) {
  // Counts lead bytes only, so "é" (two bytes) counts as one character.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !is_continuation(c); }));
}

bool is_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte fixes how many continuation bytes follow; 4 marks a byte that cannot lead: a
    // stray continuation, 0xC0, 0xC1 or anything above 0xF4.
    size_t extra = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 4;
    // Also rejects a sequence cut off at the end: a final lone 0xC3 leaves 1 byte where 1 extra is
    // needed.
    if (extra == 4 || text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k)
      if (!is_continuation(text[i + k])) return false;
    i += extra + 1;
  }
  return true;
}

// The character at `index` of UTF-8 text, or empty where the text is shorter.
std::string utf8_char_at(std::string_view text, size_t index) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Thanks to the short circuit, `seen` advances only on lead bytes; index 1 is the second
    // character, with its continuation bytes.
    if (is_continuation(text[i]) || seen++ != index) continue;
    size_t end = i + 1;
    while (end < text.size() && is_continuation(text[end])) ++end;
    return std::string(text.substr(i, end - i));
  }
  return "";
}

// Folders listed in name order (the system's order is arbitrary), each folder's files
// before its subfolders. Like a walk that does not follow links, a link to a folder is
// named but not entered, and folders that cannot be listed are passed over.
struct Walk {
  struct Level {
    fs::path folder;
    std::vector<std::string> dirs, files;
  };
  static void run(const fs::path& folder, std::vector<Level>& levels) {
    Level level{folder, {}, {}};
    std::error_code ec;
    // A listing error ends the loop quietly; the folder still gets its level, possibly empty.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      (it->is_directory(kind) ? level.dirs : level.files).push_back(it->path().filename().string());
    }
    std::sort(level.dirs.begin(), level.dirs.end());
    std::sort(level.files.begin(), level.files.end());
    // Pushed before recursing, so every folder precedes its subfolders in the result.
    levels.push_back(level);
    for (const auto& dir : level.dirs) {
      std::error_code link;
      // Links are not entered, which also keeps a link cycle from recursing forever.
      if (!fs::is_symlink(folder / dir, link)) run(folder / dir, levels);
    }
  }
  static std::vector<Level> of(const std::string& rootdir) {
    std::vector<Level> levels;
    run(rootdir, levels);
    return levels;
  }
};

bool ends_with(std::string_view text, std::string_view suffix) {
  // The size check keeps substr from being called with an out-of-range start.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string> package_list(const json& value) {
  std::vector<std::string> packages;
  if (value.is_string()) {
    // A string is one package unless it is empty; null and other types give none.
    if (!value.get<std::string>().empty()) packages.push_back(value.get<std::string>());
  } else if (value.is_array()) {
    // Array items must be strings; get throws nlohmann's type_error otherwise.
    for (const auto& item : value) packages.push_back(item.get<std::string>());
  }
  return packages;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string line;
  // "a" and "b" joined with ", " give "a, b".
  for (size_t i = 0; i < words.size(); ++i) line += (i ? std::string(separator) : "") + words[i];
  return line;
}

std::vector<std::string> managers_of(Platform platform) {
  switch (platform) {
    case Platform::Windows: return {"scoop", "choco"};
    case Platform::MacOS: return {"brew", "port"};
    case Platform::Linux: return {"apt"};
    case Platform::Other: break;
  }
  // Platform::Other ends here, before any output.
  throw Error("No package managers known for the operating system " + system_name(platform));
}

// The bar that `sparkr 1 <percent> 100` draws for the middle value. Empty where sparkr does
// not run; then gem is asked to install it for the next dependency.
std::string progress_glyph(double progress) {
  try {
    // The fraction becomes a whole percentage by truncation: 2/3 gives "66".
    auto drawn = run_in_pty({"sparkr", "1", std::to_string(static_cast<int>(progress * 100)), "100"});
    // Output must come from a zero status and be valid UTF-8; character 1 is the middle of the
    // three values drawn.
    std::string glyph = drawn.status == 0 && is_utf8(drawn.output) ? utf8_char_at(drawn.output, 1) : "";
    if (!glyph.empty()) return glyph;
  } catch (const std::exception&) {
  }
  try {
    // Only attempted; this call still returns no glyph.
    run_in_pty({"gem", "install", "sparkr"});
  } catch (const std::exception& e) {
    std::cout << e.what() << ": Unable to run gem, please make sure gem is installed and run: gem install sparkr:"
              << e.what() << std::endl;
  }
  return "";
}

}  // namespace

void DevEnv::Log(const std::string& message) { std::cout << message << std::endl; }

void DevEnv::Bootstrap() {
#ifdef __GLIBC__
  // glibc's program_invocation_name holds the name the program was started with.
  std::string invocation = program_invocation_name;
#else
  std::string invocation = "<program>";
#endif
  Log("Please run this via:\n pipenv run " + invocation + "\nAfter first running:\n pipenv install");
}

std::vector<std::string> DevEnv::GetStandardLibAndBuiltinModules() {
  // The set removes duplicates and sorts the combined list.
  std::set<std::string> names(kStandardModules.begin(), kStandardModules.end());
  for (auto& name : interpreter_builtin_names()) names.insert(std::move(name));
  return {names.begin(), names.end()};
}

std::vector<std::string> DevEnv::GetAllFilePathsRecursive(const std::string& rootdir, const std::string& extension) {
  std::vector<std::string> paths;
  for (const auto& level : Walk::of(rootdir))
    for (const auto& file : level.files)
      if (ends_with(file, extension)) paths.push_back((level.folder / file).string());
  return paths;
}

std::vector<std::string> DevEnv::GetAllFilesAndDirsRecursive(const std::string& rootdir,
                                                             const std::string& extension) {
  std::set<std::string> names;
  for (const auto& level : Walk::of(rootdir)) {
    // Bare names, not paths: every folder counts, whatever its content.
    names.insert(level.dirs.begin(), level.dirs.end());
    for (const auto& file : level.files)
      if (ends_with(file, extension)) names.insert(file.substr(0, file.find('.')));
  }
  return {names.begin(), names.end()};
}

std::vector<std::string> DevEnv::ScanForImportsInDirs(const std::vector<std::string>& dirPathList,
                                                      const std::vector<std::string>& ignoreList) {
  std::set<std::string> own;
  for (const auto& dir : dirPathList) {
    auto names = GetAllFilesAndDirsRecursive(dir, kSourceExtension);
    own.insert(names.begin(), names.end());
  }

  // Lines that look like import statements; anything with call, assignment, indexing or
  // block syntax is code that merely mentions the word.
  std::set<std::string> candidates;
  for (const auto& dir : dirPathList) {
    for (const auto& path : GetAllFilePathsRecursive(dir, kSourceExtension)) {
      std::string text = utilities::File::Read(path);
      // One file that is not UTF-8 stops the whole scan.
      if (!is_utf8(text)) throw Error(path + ": not UTF-8 text");
      std::istringstream content(text);
      for (std::string line; std::getline(content, line);) {
        // This test runs before lowering and is case-sensitive.
        if (line.find("import") == std::string::npos) continue;
        line = trim(lower(line));
        // Whole-line comments are dropped and trailing ones cut off.
        if (starts_with(line, "#")) continue;
        line = line.substr(0, line.find('#'));
        // For example "from x import (a," is dropped, as is "x = importer()".
        if (line.find_first_of("()=[]:") != std::string::npos) continue;
        candidates.insert(trim(line));
      }
    }
  }

  std::set<std::string> skipped(ignoreList.begin(), ignoreList.end());
  for (auto& name : GetStandardLibAndBuiltinModules()) skipped.insert(std::move(name));
  // Names of the project's own files and folders count as its own modules.
  skipped.insert(own.begin(), own.end());

  std::set<std::string> modules;
  auto add = [&](const std::string& name) {
    // Only the top-level name counts: "os.path" adds "os".
    std::string top = name.substr(0, name.find('.'));
    // An empty name comes from a relative import (`from . import x`): the project's own code.
    if (!top.empty() && !skipped.count(top)) modules.insert(top);
  };
  for (std::string candidate : candidates) {
    if (!starts_with(candidate, "import") && !starts_with(candidate, "from")) continue;
    // The alias is cut at the first " as ".
    if (auto as = candidate.find(" as "); as != std::string::npos) candidate.resize(as);
    if (starts_with(candidate, "from")) {
      // "from os.path import join" leaves "os.path import join", whose first word is "os.path".
      std::string rest = trim(candidate.substr(4));
      add(rest.substr(0, rest.find(' ')));
    } else {
      std::stringstream parts(candidate.substr(6));
      // "import a, b.c" gives "a" and "b".
      for (std::string part; std::getline(parts, part, ',');) add(trim(part));
    }
  }
  return {modules.begin(), modules.end()};
}

DevEnv::InstallResult DevEnv::InstallDependency(const std::string& depName, const json& deps, double progress,
                                                Platform platform) {
  // The map is checked before anything is printed or run.
  if (!deps.is_object() || !deps.contains(kInstallerKey) || !deps.contains("custom"))
    throw Error(
        fmt::format("The dependency map needs a \"{}\" table and a \"custom\" table", kInstallerKey));
  const auto managers = managers_of(platform);
  const std::string system = system_name(platform);

  InstallResult result;
  bool found = false;

  size_t longest = 0;
  for (const auto& table : deps)
    if (table.is_object())
      for (const auto& entry : table.items()) longest = std::max(longest, utf8_length(entry.key()));
  // Pads to the longest key in any table: a longest key of 8 characters and "numpy" (5) give 3
  // spaces.
  std::string fill(longest > utf8_length(depName) ? longest - utf8_length(depName) : 0, ' ');

  // On Windows no sparkr run is tried at all.
  std::string glyph = platform == Platform::Windows ? "" : progress_glyph(progress);
  Log("--------------- [ " + glyph + " Installing " + depName + fill + " ]---------------");

  // One installer command: its standard output joins `info`, or, when it fails, replaces
  // `error` instead.
  auto install = [&](std::vector<std::string> argv, bool errors_to_stdout) {
    std::string output;
    try {
      ProcessResult run = run_process({.argv = argv, .capture_stdout = true, .capture_stderr = errors_to_stdout});
      output = run.out;
      if (errors_to_stdout) std::cout << run.err << std::flush;
      // A non-zero status becomes an error that the catch below turns into text.
      if (run.status != 0)
        throw Error(fmt::format("{} ended with exit status {}", joined(argv, " "), run.status));
      result.info += run.out;
    } catch (const std::exception& e) {
      // The text is the command's standard output if any, else the exception's message; each
      // failure replaces result.error, so only the last one is kept.
      result.error = "Exception :\n\n" + (output.empty() ? std::string(e.what()) : output);
    }
  };

  const json& installer = deps.at(kInstallerKey);
  if (installer.is_object() && installer.contains(depName)) {
    found = true;
    json value = installer.at(depName);
    // An object entry is keyed by system name; a system without a key leaves null, so no command
    // runs though the dependency counts as found.
    if (value.is_object()) value = value.contains(system) ? value.at(system) : json();
    auto packages = package_list(value);
    if (!packages.empty()) {
      std::vector<std::string> argv{kInstallerCommand, "install"};
      argv.insert(argv.end(), packages.begin(), packages.end());
      install(argv, false);
    }
  }

  for (const auto& manager : managers) {
    if (!deps.contains(manager) || !deps.at(manager).is_object() || !deps.at(manager).contains(depName)) continue;
    found = true;
    auto packages = package_list(deps.at(manager).at(depName));
    // An empty entry still counts as found but runs nothing.
    if (packages.empty()) continue;
    std::vector<std::string> argv{manager};
    // apt alone gets -y so it does not stop to ask.
    if (manager == "apt") argv.push_back("-y");
    argv.push_back("install");
    argv.insert(argv.end(), packages.begin(), packages.end());
    install(argv, true);
  }

  const json& custom = deps.at("custom");
  if (custom.is_object() && custom.contains(depName)) {
    found = true;
    const json& notes = custom.at(depName);
    // Notes that are not a string are shown as JSON text.
    result.custom = "[" + depName + "] (may) require a custom installation!\nInstall Notes : " +
                    (notes.is_string() ? notes.get<std::string>() : notes.dump()) + "\n";
  }

  // Only when no table mentions the dependency.
  if (!found)
    result.missing = "[WARNING] There is no installer for " + depName + ". Please add it to one of the installer tables.";
  return result;
}

void DevEnv::InstallDependencies(const std::vector<std::string>& sourceCodeDirs, const json& deps, Platform platform) {
  // Lowercase, since every scanned import was lowercased.
  const std::vector<std::string> ignore = {"ui", "legacyandreference", "cstringio"};
  auto names = ScanForImportsInDirs(sourceCodeDirs, ignore);
  // An empty list only prints a notice; the summaries below then stay empty.
  if (names.empty()) {
    std::vector<std::string> quoted;
    for (const auto& dir : sourceCodeDirs) quoted.push_back("'" + dir + "'");
    Log("Import list is null when scanning: [" + joined(quoted, ", ") + "]");
  }

  std::vector<std::string> info, missing, custom, errors;
  for (size_t i = 1; i <= names.size(); ++i) {
    // With 3 names the fractions are 1/3, 2/3 and 1.
    auto result = InstallDependency(names[i - 1], deps, static_cast<double>(i) / static_cast<double>(names.size()),
                                    platform);
    if (!result.info.empty()) info.push_back(result.info);
    if (result.missing && !result.missing->empty()) missing.push_back(*result.missing);
    if (result.custom && !result.custom->empty()) custom.push_back(*result.custom);
    if (result.error && !result.error->empty()) errors.push_back(*result.error);
  }

  const std::pair<const char*, const std::vector<std::string>*> sections[] = {
      {"----------- INFO -----------", &info},
      {"----------- MISSING -----------", &missing},
      {"----------- CUSTOM -----------", &custom},
      {"----------- ERRORS-----------", &errors},
  };
  for (const auto& [header, texts] : sections) {
    // Empty sections print nothing, not even their header.
    if (texts->empty()) continue;
    Log(header);
    Log(joined(*texts, "\n"));
  }
}

void DevEnv::CompileQtUIFiles() {
  for (const auto& path : GetAllFilePathsRecursive(".", ".ui")) {
    fs::path file(path);
    std::string name = file.filename().string();
    // The output name is lowercased.
    std::vector<std::string> argv{"pyuic5", name, "--output", lower(utilities::File::ChangeExtension(name, kSourceExtension))};
    Log(joined(argv, " "));
    // The compiler runs in the file's folder; our own working folder never moves, so a
    // failure does not leave the program somewhere else.
    ProcessResult run = run_process({.argv = argv, .cwd = file.parent_path(), .capture_stdout = true});
    // The first failure stops the loop; files already compiled keep their output.
    if (run.status != 0)
      throw Error(fmt::format("{} (in {}) ended with exit status {}", joined(argv, " "),
                                           file.parent_path().string(), run.status));
    Log(run.out);
  }
}

}  // namespace qel
