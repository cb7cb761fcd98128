#include "tests/support/cli_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "qel/shell/process.h"
#include "qel/shell/shell_words.h"

namespace fs = std::filesystem;

namespace cli_test {
namespace {

void make_executable(const fs::path& path) {
  // Exec bits are added for owner, group and others, keeping the existing read and write bits.
  fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
}

}  // namespace

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // A failed write throws here rather than leaving a short file for the test to puzzle over.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::string> RunResult::file(const std::string& relative) const {
  // This looks up the snapshot taken at the end of the run, not the disk as it is now.
  auto it = files.find(relative);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

// A record is a list of NUL-terminated fields: the argument count and the arguments, the
// folder, then the count of variables and NAME=value entries.
std::vector<Call> RunResult::calls(const std::string& program) const {
  std::vector<Call> calls;
  auto log = file("records/" + program);
  if (!log) return calls;
  std::vector<std::string> fields;
  size_t start = 0;
  // Every field, the last included, ends with a NUL, because the recorder's printf appends one
  // after each; any bytes after the final NUL are ignored.
  for (size_t end; (end = log->find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(log->substr(start, end - start));
  size_t i = 0;
  // Hands out fields in order and throws on a record cut short, instead of reading past the end.
  auto next = [&]() -> const std::string& {
    if (i >= fields.size()) throw std::runtime_error("truncated record of " + program);
    return fields[i++];
  };
  // Example: a call `x a b` in /p with one watched X=1 gives the fields "2", "a", "b", "/p", "1",
  // "X=1".
  while (i < fields.size()) {
    Call call;
    // `stoul` throws if a count field is not a number.
    for (size_t n = std::stoul(next()); n > 0; --n) call.args.push_back(next());
    call.cwd = next();
    for (size_t n = std::stoul(next()); n > 0; --n) {
      const std::string& entry = next();
      // The split is at the first '=', so a value may itself contain '='.
      auto eq = entry.find('=');
      call.env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

// The path comes from a definition fixed at build time.
fs::path Fixture::built_tool() { return VELMORA_PROJECTS_PROGRAM; }

Fixture::Fixture() : tool_(built_tool()) {
  std::string pattern = (fs::temp_directory_path() / "projects-test-XXXXXX").string();
  // `mkdtemp` replaces the XXXXXX in `pattern` in place, which is why the string's own buffer is
  // passed.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  // Canonical, so that paths the tool reports compare equal to ours.
  root_ = fs::canonical(pattern);
  fs::create_directories(project());
  fs::create_directories(home());
  fs::create_directories(bin());
  fs::create_directories(root_ / "records");
}

Fixture::~Fixture() {
  std::error_code ec;
  // Tests take permissions away to provoke failures; give them back so all can go.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // The root itself also gets its permissions back before `remove_all`.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

Fixture& Fixture::script(const std::string& name, const std::string& body, const std::optional<std::string>& help) {
  return file(fs::path(".project") / name, help ? "# projects:help " + *help + "\n" + body : body);
}

Fixture& Fixture::file(const fs::path& path, const std::string& content, bool executable) {
  // A relative path lands under the project folder.
  fs::path target = path.is_absolute() ? path : project() / path;
  write_file(target, content);
  if (executable) make_executable(target);
  return *this;
}

Fixture& Fixture::program(const std::string& name, const std::string& bash_body) {
  return file(bin() / name, "#!/usr/bin/env bash\n" + bash_body, true);
}

// Each name is shell-quoted into the for loop. `${!name+x}` tests by indirection whether the
// variable is set, even to an empty value. Each record is appended with `>>`, so repeated calls
// accumulate in order.
Fixture& Fixture::recorder(const std::string& name, int status, const std::vector<std::string>& watched_env) {
  std::string names;
  for (const auto& variable : watched_env) names += " " + qel::shell_quote(variable);
  return program(name,
                 "set -u\n"
                 "env_entries=()\n"
                 "for name in" + names + "; do\n"
                 "  if [ -n \"${!name+x}\" ]; then env_entries+=(\"$name=${!name}\"); fi\n"
                 "done\n"
                 "printf '%s\\0' \"$#\" \"$@\" \"$PWD\" \"${#env_entries[@]}\" \"${env_entries[@]}\" >> " +
                     qel::shell_quote((root_ / "records" / name).string()) + "\n"
                 "exit " + std::to_string(status) + "\n");
}

Fixture& Fixture::args(std::vector<std::string> args) {
  args_ = std::move(args);
  return *this;
}

Fixture& Fixture::env(const std::string& name, const std::string& value) {
  env_[name] = value;
  return *this;
}

Fixture& Fixture::unset_env(const std::string& name) {
  // `nullopt` marks a variable for removal in `run`, and a later call for the same name overrides
  // an earlier one.
  env_[name] = std::nullopt;
  return *this;
}

Fixture& Fixture::cwd(const fs::path& folder) {
  cwd_ = folder;
  return *this;
}

Fixture& Fixture::input(std::string text) {
  input_ = std::move(text);
  return *this;
}

Fixture& Fixture::tool(const fs::path& program) {
  tool_ = program;
  return *this;
}

Fixture& Fixture::wrap(std::function<std::vector<std::string>(std::vector<std::string>)> wrapper) {
  wrapper_ = std::move(wrapper);
  return *this;
}

RunResult Fixture::run() const {
  qel::Environment environment = qel::current_environment();
  environment["HOME"] = home().string();
  // The fixture's bin comes first on PATH; if the runner has no PATH at all, /usr/bin:/bin stands
  // in after it.
  environment["PATH"] = bin().string() + ":" + (environment.count("PATH") ? environment["PATH"] : "/usr/bin:/bin");
  // Colour and the terminal belong to the tests that ask for them.
  environment.erase("NO_COLOR");
  // The test's own settings are applied last, so they can override HOME, PATH and NO_COLOR.
  for (const auto& [name, value] : env_) {
    if (value) environment[name] = *value;
    else environment.erase(name);
  }

  std::vector<std::string> argv{tool_.string()};
  argv.insert(argv.end(), args_.begin(), args_.end());
  // The wrapper receives the whole argv, tool path included, and may put another program in front
  // of it.
  if (wrapper_) argv = wrapper_(std::move(argv));

  // An empty cwd means the project folder, and a relative one is taken from it.
  fs::path folder = cwd_.empty() ? project() : (cwd_.is_absolute() ? cwd_ : project() / cwd_);
  qel::ProcessResult process = qel::run_process(
      {.argv = argv,
       .cwd = folder,
       .env = environment,
       .capture_stdout = true,
       .capture_stderr = true,
       .stdin_data = input_});

  RunResult result{process.status, std::move(process.out), std::move(process.err), {}};
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Files reached through symlinks are excluded, and the keys use '/' on every platform.
    if (it->is_regular_file(ec) && !it->is_symlink(ec))
      result.files[it->path().lexically_relative(root_).generic_string()] = read_file(it->path());
  }
  return result;
}

}  // namespace cli_test
