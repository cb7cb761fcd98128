#pragma once
// What the home screen lists: the projects of the projects directory, a project's commands
// as the command-line tool's help names them, the tool shortcuts, and the repositories of
// the configured server; and the clone and create runs in a terminal window.

#include "gui/models/command.h"
#include "gui/models/settings.h"

#include <QFuture>
#include <QPromise>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace gui {

class ProjectService {
 public:
  // The public Git service, whose listing goes to its own API host and never over SSH.
  static constexpr const char* kGitHubHost = "github.com";
  static constexpr const char* kGitHubApi = "https://api.github.com";
  // Points the public service's API elsewhere (a local server in tests); unset in use.
  static constexpr const char* kGitHubApiOverride = "VELMORA_GITHUB_API_BASE";

  // How the GUI calls the command-line tool back: $PROJECTS_CLI, else "projects"; one or
  // more shell words, used as they are.
  static QString commandPrefix();

  // Sorted names of the visible folders (links to folders included) directly inside `dir`;
  // empty when `dir` does not exist. Throws std::filesystem::filesystem_error when it
  // exists but cannot be listed.
  static QStringList listProjects(const QString& dir);

  // True when `<dir>/<name>/.project` is a folder (or a link to one).
  static bool projectHasDotProject(const QString& dir, const QString& name);

  // The five tool shortcuts, all standalone; the last, "Terminal", has no shell line.
  static QList<Command> getInternalCommands();

  // The project's commands in the tool's help screen `output`, each run as `prefix` followed
  // by its name as one shell word.
  static QList<Command> parseHelp(const QString& output, const QString& prefix);

  // Gives each of `commands` the variants that the tool's command listing (`__commands`)
  // names for it.
  static void addVariants(QList<Command>& commands, const QString& listing);

  // The project's commands, read from `$PROJECTS_CLI --help` run in `projectDir` without
  // holding the event loop, with their variants from the tool's command listing; empty on
  // any failure of the help, without variants when the listing fails.
  static QFuture<QList<Command>> getExternalCommands(const QString& projectDir);

  // The repository names of the configured server: through its web API, else over SSH.
  // Fails when the Git family has no gitRoot, an API answers with JSON of the wrong shape,
  // or bash cannot start for the SSH listing. Cancelling the future asks nothing further and
  // ends an SSH listing under way.
  static QFuture<QStringList> listRemoteRepos(const Settings& settings);

  // `name` as create uses it: lower-cased, its spaces made underscores.
  static QString normalisedName(const QString& name);

  // Why `name` cannot be a project's folder name, as the tool says it ("invalid project
  // name '…': …"), or nothing where it can.
  static std::optional<QString> nameProblem(const QString& name);

  // Opens a terminal window in the projects directory that runs the tool's clone of `name`.
  // Throws std::runtime_error when `dir` is absent, std::invalid_argument (with the
  // nameProblem text) for a name that is not one plain folder name.
  static void cloneProject(const Settings& settings, const QString& name);

  // The same for create, with the normalised name; returns that name.
  static QString createProject(const Settings& settings, const QString& name);

 private:
  // The sorted names of one API listing; no result when the request fails or does not
  // answer 200 with a readable body; fails on a JSON answer of the wrong shape.
  static QFuture<std::optional<QStringList>> _fetchApiRepos(const QUrl& url, const std::optional<QString>& token);
  // Asks the URLs one after the other; the first listing completes `promise`, and when none
  // gives one, the lines `fallback` prints do.
  static void _firstApiListing(QList<QUrl> urls, const std::optional<QString>& token,
                               std::function<QFuture<QString>()> fallback,
                               std::shared_ptr<QPromise<QStringList>> promise);
};

}  // namespace gui
