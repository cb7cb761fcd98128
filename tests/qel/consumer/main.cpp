// A program of another project that uses qel: logging, settings, paths and the shell
// helpers. It prints "consumer ok" when every step gave what it should.
#include <qel/error.h>
#include <qel/log/log.h>
#include <qel/settings/settings.h>
#include <qel/settings/yaml_settings.h>
#include <qel/shell/shell.h>
#include <qel/shell/shell_words.h>
#include <qel/utilities/directory.h>
#include <qel/utilities/file.h>
#include <qel/utilities/path.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// Counts failed checks. main returns 1 when this is nonzero, so the calling build step sees the
// failure in the exit status as well as in the FAILED lines on stderr.
int failures = 0;

void check(bool ok, const std::string& what) {
  if (ok) return;
  std::cerr << "FAILED: " << what << "\n";
  ++failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: consumer WORK_FOLDER\n";
    // Status 2 marks wrong usage, kept apart from 1 for failed checks.
    return 2;
  }
  using namespace qel::utilities;
  // The work path ends in exactly one slash whether or not the argument had one: both "/tmp/w" and
  // "/tmp/w/" give "/tmp/w/".
  const std::string work = Directory::RemoveTrailingSlash(argv[1]) + "/";

  // Only App_Name is supplied. The next check shows the library fills in its own defaults for keys
  // the application left out.
  qel::Settings::Init(nlohmann::json{{"App_Name", "consumer"}});
  check(qel::Settings::Get("App_Name") == "consumer", "settings: the application's value");
  check(qel::Settings::Get("Stats_FlushLimiter") == 5, "settings: the library's default");

  qel::YAMLSettings store(work + "config/", "app.yml");
  store.Save({{"name", "demo"}, {"list", {1, 2}}});
  check(store.Load() == nlohmann::json{{"name", "demo"}, {"list", {1, 2}}}, "settings: a YAML file read back");

  const std::string log_file = work + "logs/app.log";
  // Log must be initialised before Info. The check reads the file right after Info, so the line
  // must already be in the file when Info returns.
  qel::Log::Instance().Init({log_file}, "Consumer");
  qel::Log::Info("ready");
  check(File::Read(log_file).find("[Info] ready\n") != std::string::npos, "log: the line in the file");

  check(File::Extension("a/b/report.txt") == ".txt", "paths: extension");
  check(Directory::Up("/a/b/c/") == "/a/b/", "paths: up");
  check(Path::Clean("a//b///c") == "a/b/c", "paths: clean");
  // Given a file path, Create makes its folder and returns that folder without a trailing slash.
  check(Directory::Create(work + "made/file.txt") == work + "made", "paths: create");

  check(qel::shell("true") == 0, "shell: status 0");
  check(qel::shell(std::vector<std::string>{"exit", "3"}) == 3, "shell: status 3");
  // shell_quote must keep "b c" as one word through posix_split.
  check(qel::posix_split("a " + qel::shell_quote("b c")) == std::vector<std::string>{"a", "b c"}, "shell: quoting");
  // A command of only spaces must throw qel::Error. If it returns, the check records a failure.
  try {
    qel::shell("   ");
    check(false, "errors: a command without words");
  } catch (const qel::Error&) {
  }

  if (failures) return 1;
  std::cout << "consumer ok" << std::endl;
  return 0;
}
