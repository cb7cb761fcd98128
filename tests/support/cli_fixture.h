#pragma once
// Black-box runs of the built `projects` tool: a temporary project folder with `.project`
// scripts, a temporary HOME, stand-in programs on PATH, and the tool's output, status and
// the files it left behind.
//
//   auto r = Fixture().script("build.sh", "echo hi").args({"build"}).run();
//   EXPECT_EQ(r.out, "hi\n");

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli_test {

// One call of a recorder program.
struct Call {
  std::vector<std::string> args;           // without the program name
  std::string cwd;                         // the folder it ran in
  std::map<std::string, std::string> env;  // the watched variables that were set
};

struct RunResult {
  int status = 0;  // exit status; minus the signal number if the tool itself was killed
  std::string out;
  std::string err;
  // Every regular file under the fixture's root after the run, keyed by its path relative
  // to the root ("home/.cache/projects/last", "project/out.txt").
  std::map<std::string, std::string> files;

  // The file's text, or nothing where the run left no such file.
  std::optional<std::string> file(const std::string& relative) const;
  // The calls the recorder of `program` saw, in order.
  std::vector<Call> calls(const std::string& program) const;
};

class Fixture {
 public:
  Fixture();
  ~Fixture();
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  // A script in the project's .project folder. Without a help text the body is written as
  // it is; with one, a `# projects:help` line comes first.
  Fixture& script(const std::string& name, const std::string& body, const std::optional<std::string>& help = {});
  // Any file, relative to the project folder (or absolute); `executable` sets the x bits.
  Fixture& file(const std::filesystem::path& path, const std::string& content, bool executable = false);
  // A program in the fixture's bin/ folder, which stands first on PATH.
  Fixture& program(const std::string& name, const std::string& bash_body);
  // A stand-in program on PATH that records its arguments, folder and the named variables,
  // then exits with `status`.
  Fixture& recorder(const std::string& name, int status = 0, const std::vector<std::string>& watched_env = {});

  Fixture& args(std::vector<std::string> args);
  Fixture& env(const std::string& name, const std::string& value);
  Fixture& unset_env(const std::string& name);
  // Runs in this folder (relative to the project) instead of the project root.
  Fixture& cwd(const std::filesystem::path& folder);
  // Standard input of the run; empty unless given, never the test runner's own.
  Fixture& input(std::string text);
  // Runs this program instead of the built tool (a copy or a link of it).
  Fixture& tool(const std::filesystem::path& program);
  // Changes the command line before it runs (another user, a terminal, …).
  Fixture& wrap(std::function<std::vector<std::string>(std::vector<std::string>)> wrapper);

  RunResult run() const;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path project() const { return root_ / "project"; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path bin() const { return root_ / "bin"; }
  // The built tool this fixture runs by default.
  static std::filesystem::path built_tool();

 private:
  std::filesystem::path root_;
  std::vector<std::string> args_;
  std::map<std::string, std::optional<std::string>> env_;  // nothing: unset
  std::filesystem::path cwd_;
  std::string input_;
  std::filesystem::path tool_;
  std::function<std::vector<std::string>(std::vector<std::string>)> wrapper_;
};

// Writes `content` to `path`, making its folders.
void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

}  // namespace cli_test
