// list, create/new, clone and repos clone: the projects directory and the repositories on
// the configured Mercurial or Git server.

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/builtin_commands.h"
#include "cli/config.h"
#include "cli/repos_urls.h"
#include "qel/shell/process.h"
#include "qel/shell/shell.h"
#include "qel/shell/shell_words.h"
#include "qel/utilities/printable.h"
#include "qel/utilities/project_name.h"
#include "qel/utilities/utf8_path.h"

namespace fs = std::filesystem;

namespace cli {
namespace {

// The push reads the Git token from here through its credential helper, so that the token
// is neither in an argument vector that ps shows nor in any file.
constexpr const char* kTokenVariable = "VELMORA_PROJECTS_GIT_TOKEN";

// The git options that replace every credential helper the user configured, for this one
// push (none of them may store the token), with one that answers from the environment as
// the token in the address did: the token is the user name and the password is empty.
std::vector<std::string> token_helper_options() {
  return {"-c", "credential.helper=", "-c",
          std::string("credential.helper=!f() { if [ \"$1\" = get ]; then printf 'username=%s\\npassword=\\n' \"$") +
              kTokenVariable + "\"; fi; }; f"};
}

// A command that ends early: the line to show and the exit status.
class CommandError : public std::runtime_error {
 public:
  CommandError(const std::string& message, int status) : std::runtime_error(message), status(status) {}
  int status;
};

// Flushed at once: the programs started next write to the same stream. Lines carry names,
// paths and settings values from outside: never raw control characters or broken UTF-8.
// Each line shown as printable text; a message of several lines keeps its line breaks.
void say(const std::string& text) {
  std::string_view rest = text;
  for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
    std::cout << qel::utilities::printable(rest.substr(0, end)) << '\n';
  std::cout << qel::utilities::printable(rest) << std::endl;
}

int guarded(const std::function<int()>& command) {
  try {
    return command();
  } catch (const SettingsError& e) {
    say(e.what());
    return 1;
  } catch (const CommandError& e) {
    say(e.what());
    return e.status;
  }
}

void require_program(const std::string& name) {
  if (!qel::find_program(name)) throw CommandError("Error: '" + name + "' not found on PATH.", 127);
}

void require_directory(const std::string& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) throw CommandError("Error: directory does not exist: " + path, 1);
}

// Starts the program directly in `cwd` with the tool's streams and waits for it.
int run(const std::vector<std::string>& argv, const fs::path& cwd, std::optional<qel::Environment> env = {}) {
  try {
    return qel::run_process({.argv = argv, .cwd = cwd, .env = std::move(env)}).status;
  } catch (const qel::SpawnError& e) {
    throw CommandError("Error: cannot run '" + e.program() + "': " + std::strerror(e.code()), e.shell_status());
  }
}

// Runs one step of a command; a step that fails ends the command with its status.
void step(const std::string& what, const std::vector<std::string>& argv, const fs::path& cwd) {
  if (int status = run(argv, cwd); status != 0)
    throw CommandError("Error: " + what + " failed (exit status " + std::to_string(status) + ")", status);
}

// The name becomes a folder here and on the server: it must be one plain folder name.
void require_project_name(const std::string& name) {
  if (auto problem = qel::utilities::project_name_problem(name))
    throw CommandError("Error: " + qel::utilities::invalid_project_name_message(name, *problem), 1);
}

// A new project never lands on earlier work: an empty folder is taken, anything else is not.
void require_no_existing_work(const fs::path& project_dir) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(project_dir, ec))) return;
  if (fs::is_directory(project_dir, ec) && fs::is_empty(project_dir, ec) && !ec) return;
  throw CommandError("Error: " + project_dir.string() + " already exists", 1);
}

// The project folder a create works in, put back as it was unless the create succeeds, so
// that a retry finds nothing in its way: a folder the create made goes whole, an empty folder
// that was there before is emptied again.
class ProjectFolderUndo {
 public:
  explicit ProjectFolderUndo(fs::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    existed_ = fs::is_directory(folder_, ec);
  }
  ProjectFolderUndo(const ProjectFolderUndo&) = delete;
  ProjectFolderUndo& operator=(const ProjectFolderUndo&) = delete;
  ~ProjectFolderUndo() {
    if (kept_) return;
    std::error_code ec;
    if (!existed_) {
      fs::remove_all(folder_, ec);
      return;
    }
    std::vector<fs::path> made;
    for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      made.push_back(it->path());
    for (const fs::path& path : made) fs::remove_all(path, ec);
  }
  void keep() { kept_ = true; }

 private:
  fs::path folder_;
  bool existed_ = false;
  bool kept_ = false;
};

// A projects directory that resolves to nothing runs in the current directory.
std::string folder_or_current(const std::optional<std::string>& resolved) {
  return resolved && !resolved->empty() ? *resolved : fs::current_path().string();
}

// Where the backslash separates folders, a path shows it once, as the user types it.
constexpr bool kBackslashSeparates = fs::path::preferred_separator == '\\';

// The value in the single-quote style of `list`; an absent value says so in words.
std::string quoted(const std::optional<std::string>& value) {
  if (!value) return "(not set)";
  std::string out = "'";
  for (unsigned char c : *value) {
    if (c == '\'' || (c == '\\' && !kBackslashSeparates)) out += {'\\', static_cast<char>(c)};
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
    else out += static_cast<char>(c);
  }
  return out + "'";
}

int list() {
  const fs::path& config = _settings_file();
  nlohmann::json cfg = nlohmann::json::object();
  std::optional<std::string> problem;
  try {
    cfg = _load_gui_settings(config);
    if (!cfg.is_object()) {
      problem = "the top level is not a mapping";
      cfg = nlohmann::json::object();
    }
  } catch (const std::runtime_error& e) {
    problem = e.what();
  }
  const auto dir = setting_text(cfg, "dir");
  // In the system's own form: "~/code" under a Windows home joins two kinds of separator.
  auto resolved = _resolve_dir(dir);
  if (resolved) resolved = qel::utilities::utf8_path(*resolved).make_preferred().string();
  const auto active = setting_text(cfg, "active");

  say("Config:  " + config.string());
  say("dir:     " + quoted(dir));
  say("resolved:" + quoted(resolved));
  say("active:  " + quoted(active));
  say("");
  if (problem) {
    say("ERROR: cannot read " + config.string() + ": " + *problem);
    return 0;
  }
  if (!resolved || resolved->empty()) {
    say("Error: 'dir' is not set in " + config.string() + ". Run 'projects gui' to set up, or add it to that file.");
    return 1;
  }
  std::error_code ec;
  const fs::path folder = qel::utilities::utf8_path(*resolved);
  if (!fs::is_directory(folder, ec)) {
    say("ERROR: directory does not exist: " + *resolved);
    return 0;
  }

  std::vector<std::string> names;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code type_ec;
    // is_directory follows links, so a link to a folder counts.
    if (!name.starts_with('.') && it->is_directory(type_ec)) names.push_back(std::move(name));
  }
  if (ec) {
    say("ERROR: cannot list " + *resolved + ": " + ec.message());
    return 0;
  }
  if (names.empty()) {
    say("No projects found (no non-hidden subdirectories).");
    return 0;
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names) say("  " + name + (name == active ? " *" : ""));
  return 0;
}

std::string normalised_name(std::string name) {
  for (char& c : name) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The remote step of a Mercurial create. A repository of that name without any changeset is
// what an earlier create left when its clone failed: it is taken again, so that the retry
// works; anything else of that name stops the create.
std::string remote_create_line(const std::string& root_path, const std::string& name) {
  const std::string quoted = qel::shell_quote(name);
  return (root_path.empty() ? "cd" : "cd " + qel::shell_quote(root_path)) + " && if [ -e " + quoted + " ]; then [ -d " +
         quoted + "/.hg ] && [ -z \"$(hg -R " + quoted + " log -l 1 -T x)\" ] || { echo " +
         qel::shell_quote(name + " already exists on the server and is not an empty repository") +
         " >&2; exit 1; }; else mkdir " + quoted + " && cd " + quoted + " && hg init; fi";
}

void create_hg(const std::string& name, const std::string& dir) {
  const std::string url = Projects::Repos::SSH_URL(name);
  const std::string host = *setting_text(settings, "hg_host");
  const std::string root = setting_text(settings, "hg_root").value_or("");
  const std::string projects_dir = folder_or_current(_resolve_dir(dir));
  require_directory(projects_dir);
  require_no_existing_work(fs::path(projects_dir) / name);
  require_program("ssh");
  require_program("hg");

  say("Creating remote Mercurial repo '" + name + "' on " + host + "...");
  // Runs in the remote login shell; without a root, a bare cd stays in the login folder. A
  // root that begins with '-' is given as ./-… so that cd cannot take it for an option; the
  // name, checked above, cannot begin with '-' or leave the root.
  const std::string root_path = root.starts_with('-') ? "./" + root : root;
  const int created = qel::shell(std::vector<std::string>{"ssh", "--", qel::shell_quote(host),
                                                          qel::shell_quote(remote_create_line(root_path, name))})
                          .value_or(0);
  if (created != 0)
    throw CommandError("Error: creating the remote repository on " + host + " failed (exit status " +
                           std::to_string(created) + ")",
                       created);

  say("Cloning " + url + " into " + dir + "...");
  ProjectFolderUndo local(fs::path(projects_dir) / name);
  try {
    step("hg clone", {"hg", "clone", url}, projects_dir);
  } catch (const CommandError& e) {
    const std::string remote_path = root_path.empty() ? name : root_path + "/" + name;
    throw CommandError(std::string(e.what()) + "\nLeft on " + host + ": the empty repository " + url +
                           "; nothing is left in " + projects_dir + ".\nRun 'projects create " + name +
                           "' again to reuse it, or remove it with: ssh " + qel::shell_quote(host) + " " +
                           qel::shell_quote("rm -rf -- " + qel::shell_quote(remote_path)),
                       e.status);
  }
  local.keep();
}

// Returns the push's status where it fails.
int create_git(const std::string& name, const std::string& dir) {
  const auto token = setting_text(settings, "git_token");
  const bool with_token = token && !token->empty();
  // The remote keeps the address without the token; the push gets the token from the
  // credential helper instead.
  nlohmann::json without_token = settings;
  without_token.erase("git_token");
  const std::string origin = with_token ? Projects::Repos::GIT_HTTPS_URL(name, without_token)
                                        : Projects::Repos::GIT_SSH_URL(name);
  const std::string shown = with_token ? _mask_token(Projects::Repos::GIT_REMOTE_URL(name), *token) : origin;
  require_program("git");

  const fs::path project_dir = fs::path(*_resolve_dir(dir)) / name;
  require_no_existing_work(project_dir);
  ProjectFolderUndo local(project_dir);
  std::error_code ec;
  fs::create_directories(project_dir, ec);
  if (ec) throw CommandError("Error: cannot create " + project_dir.string() + ": " + ec.message(), 1);

  say("Initialising local Git repo in " + project_dir.string() + "...");
  step("git init", {"git", "init", "-b", "main"}, project_dir);
  step("git remote add", {"git", "remote", "add", "origin", origin}, project_dir);
  step("git commit", {"git", "commit", "--allow-empty", "-m", "Initial commit"}, project_dir);

  say("Pushing to " + shown + "...");
  std::vector<std::string> push = {"git"};
  std::optional<qel::Environment> env;
  if (with_token) {
    const auto options = token_helper_options();
    push.insert(push.end(), options.begin(), options.end());
    env = qel::current_environment();
    (*env)[kTokenVariable] = *token;
  }
  push.insert(push.end(), {"push", "-u", "origin", "main"});
  // git's own account of a failed push is passed on as it came; it also tells whether the
  // server lacks the repository, which a plain SSH server does not make by itself.
  qel::ProcessResult pushed;
  try {
    pushed = qel::run_process({.argv = push, .cwd = project_dir, .env = std::move(env), .capture_stderr = true});
  } catch (const qel::SpawnError& e) {
    throw CommandError("Error: cannot run '" + e.program() + "': " + std::strerror(e.code()), e.shell_status());
  }
  std::cerr << pushed.err << std::flush;
  if (pushed.status != 0) {
    say("Error: failed to push to remote " + shown);
    const bool no_repository = pushed.err.find("does not appear to be a git repository") != std::string::npos ||
                               pushed.err.find("Repository not found") != std::string::npos ||
                               pushed.err.find("' not found") != std::string::npos;
    if (no_repository && !with_token) {
      const std::string root = setting_text(settings, "git_root").value_or("");
      const std::string path = (root.empty() ? "" : root + "/") + name + ".git";
      say("The server has no repository " + name + ".git; on a plain SSH server, create it with: ssh " +
          qel::shell_quote(*setting_text(settings, "git_host")) + " " +
          qel::shell_quote("git init --bare -b main " + qel::shell_quote(path)) + " and run this again.");
    }
    return pushed.status;
  }
  local.keep();
  return 0;
}

int create(const std::string& given_name) {
  load_settings();
  const auto dir = setting_text(settings, "dir");
  if (!dir) {
    say("Missing 'dir' in settings. Run 'projects gui' to configure first.");
    return 1;
  }
  const auto vcs = _detect_vcs(settings);
  if (!vcs) {
    say("No VCS configured. Add hg_host/hg_root (Mercurial) or git_host/git_root (Git) to settings.");
    return 1;
  }
  const std::string name = normalised_name(given_name);
  require_project_name(name);
  if (*vcs == "hg") {
    create_hg(name, *dir);
  } else if (int status = create_git(name, *dir); status != 0) {
    return status;
  }
  say("Project '" + name + "' created. cd into " + (fs::path(*dir) / name).string() + " to use it.");
  return 0;
}

constexpr const char* kNoVcsForClone = "No VCS configured. Add git_host/git_root (or hg_host/hg_root) to settings.";

// The program and the address that clone the repository `name`.
std::pair<std::string, std::string> clone_source(const std::string& vcs, const std::string& name) {
  if (vcs == "git") return {"git", Projects::Repos::GIT_SSH_URL(name)};
  return {"hg", Projects::Repos::SSH_URL(name)};
}

int clone(const std::string& name) {
  load_settings();
  const auto vcs = _detect_vcs(settings);
  if (!vcs) {
    say(kNoVcsForClone);
    return 1;
  }
  require_project_name(name);
  const auto [program, url] = clone_source(*vcs, name);
  const std::string dest_dir = folder_or_current(_resolve_dir(setting_text(settings, "dir")));
  require_directory(dest_dir);
  require_program(program);
  say("Cloning " + url + " into " + dest_dir + "...");
  step(program + " clone", {program, "clone", url}, dest_dir);
  return 0;
}

int repos_clone(const std::string& project) {
  load_settings();
  const auto vcs = _detect_vcs(settings);
  if (!vcs) {
    say(kNoVcsForClone);
    return 1;
  }
  require_project_name(project);
  const auto [program, url] = clone_source(*vcs, project);
  require_program(program);
  // Into the current directory.
  const int status = qel::shell(std::vector<std::string>{program, "clone", qel::shell_quote(url)}).value_or(0);
  if (status != 0)
    throw CommandError("Error: " + program + " clone failed (exit status " + std::to_string(status) + ")", status);
  return 0;
}

}  // namespace

int run_list() { return guarded(list); }
int run_create(const std::string& name) { return guarded([&] { return create(name); }); }
int run_new(const std::string& name) { return run_create(name); }
int run_clone(const std::string& name) { return guarded([&] { return clone(name); }); }
int run_repos_clone(const std::string& project) { return guarded([&] { return repos_clone(project); }); }

}  // namespace cli
