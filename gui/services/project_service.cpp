#include "gui/services/project_service.h"

#include "gui/services/command_arguments.h"
#include "gui/services/process_service.h"
#include "qel/shell/shell_words.h"
#include "qel/utilities/project_name.h"

#include <QFileInfo>
#include <QHash>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace gui {
namespace {

namespace fs = std::filesystem;

QString shellQuoted(const QString& text) { return QString::fromStdString(qel::shell_quote(text.toStdString())); }

Command projectCommand(const QString& name, const QString& description, const QString& prefix) {
  const QString lower = name.toLower();
  return {name, prefix + u' ' + shellWord(name), lower == u"run" || lower == u"gui", description};
}

}  // namespace

// The rows under the tool's "Project commands:" and "Additional project commands:" headers,
// and under the first "Commands:" marker as other tools print it, in the order they appear.
// A block ends at its first blank line after a row; a row's first word is the command's name
// and the rest its description, and a row of one word is skipped. A second marker ends the
// marker's block, the text before it on its line being the block's last row; nothing after
// it is read as a row until one of the tool's own headers.
QList<Command> ProjectService::parseHelp(const QString& output, const QString& prefix) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  static const QLatin1String marker("Commands:");
  enum class Block { none, group, marker };
  QList<Command> commands;
  Block block = Block::none;
  bool blockHasRows = false;
  int markers = 0;
  auto addRow = [&](const QString& line) {
    blockHasRows = true;
    const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
    if (words.size() >= 2) commands.append(projectCommand(words.front(), words.mid(1).join(u' '), prefix));
  };
  for (const QString& rawLine : output.split(u'\n')) {
    QString line = rawLine.trimmed();
    if (line == u"Project commands:" || line == u"Additional project commands:") {
      block = Block::group;
      blockHasRows = false;
      continue;
    }
    if (qsizetype at = rawLine.indexOf(marker); at >= 0) {
      if (++markers > 1) {
        const QString before = rawLine.left(at).trimmed();
        if (block == Block::marker && !before.isEmpty()) addRow(before);
        block = Block::none;
        continue;
      }
      // Text after the first marker on its own line is the block's first row.
      block = Block::marker;
      blockHasRows = false;
      line = rawLine.mid(at + marker.size());
      if (qsizetype next = line.indexOf(marker); next >= 0) {
        ++markers;
        if (const QString row = line.left(next).trimmed(); !row.isEmpty()) addRow(row);
        block = Block::none;
        continue;
      }
      line = line.trimmed();
    }
    if (block == Block::none) continue;
    if (line.isEmpty()) {
      if (blockHasRows) block = Block::none;
      continue;
    }
    addRow(line);
  }
  return commands;
}

namespace {

// What one API answer of status 200 holds: the array's "name" members, sorted.
std::optional<QStringList> namesFrom(QNetworkReply* reply) {
  if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return std::nullopt;
  if (reply->error() != QNetworkReply::NoError) return std::nullopt;
  const QByteArray body = reply->readAll();
  QStringDecoder utf8(QStringDecoder::Utf8);
  utf8.decode(body);
  if (utf8.hasError()) return std::nullopt;
  const auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;

  // A readable answer of another shape is no listing at all, not an absent one.
  auto wrongShape = [&] {
    return std::runtime_error("Unexpected repository listing from " + reply->url().toString().toStdString());
  };
  if (!json.is_array()) throw wrongShape();
  QStringList names;
  for (const auto& repo : json) {
    if (!repo.is_object() || !repo.contains("name") || !repo["name"].is_string()) throw wrongShape();
    names.append(QString::fromStdString(repo["name"].get<std::string>()));
  }
  names.sort();
  return names;
}

// `ls` of the folder on the host.
QFuture<QString> sshListing(const QString& host, const QString& folder) {
  return ProcessService::ssh(host, QStringLiteral("ls ") + shellQuoted(folder));
}

// Completes `promise` with the non-blank lines of what `listing` printed, in the order
// printed; cancelling the promise's future ends the listing.
void settleWith(QFuture<QString> listing, std::shared_ptr<QPromise<QStringList>> promise) {
  auto* cancel = new QFutureWatcher<QStringList>;
  QObject::connect(cancel, &QFutureWatcher<QStringList>::canceled, cancel, [listing]() mutable { listing.cancel(); });
  cancel->setFuture(promise->future());
  auto* done = new QFutureWatcher<QString>;
  QObject::connect(done, &QFutureWatcher<QString>::finished, done, [listing, promise, cancel, done] {
    cancel->deleteLater();
    done->deleteLater();
    // A listing that failed reads as cancelled too; result() gives its error. Only the
    // caller's own cancel skips it.
    if (!promise->isCanceled()) {
      try {
        QStringList names;
        for (const QString& line : listing.result().split(u'\n'))
          if (!line.trimmed().isEmpty()) names.append(line);
        promise->addResult(names);
      } catch (...) {
        promise->setException(std::current_exception());
      }
    }
    promise->finish();
  });
  done->setFuture(listing);
}

template <typename T>
void settle(QPromise<T>& promise, const std::function<T()>& produce) {
  try {
    promise.addResult(produce());
  } catch (...) {
    promise.setException(std::current_exception());
  }
  promise.finish();
}

QString requireDir(const Settings& settings) {
  if (auto dir = settings.resolvedDir()) return *dir;
  throw std::runtime_error("No projects directory is set");
}

}  // namespace

QString ProjectService::commandPrefix() {
  return qEnvironmentVariableIsSet("PROJECTS_CLI") ? qEnvironmentVariable("PROJECTS_CLI") : QStringLiteral("projects");
}

QStringList ProjectService::listProjects(const QString& dir) {
  const fs::path root(dir.toStdU16String());
  std::error_code error;
  if (!fs::is_directory(root, error)) return {};
  QStringList names;
  for (const auto& entry : fs::directory_iterator(root)) {
    // The listing's own file type where it gives one; only a link costs a look at its target.
    if (!entry.is_directory(error)) continue;  // follows links to folders
    QString name = QString::fromStdU16String(entry.path().filename().u16string());
    if (!name.startsWith(u'.')) names.append(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool ProjectService::projectHasDotProject(const QString& dir, const QString& name) {
  return QFileInfo(dir + u'/' + name + QLatin1String("/.project")).isDir();
}

QList<Command> ProjectService::getInternalCommands() {
#if defined(Q_OS_MACOS)
  const QString tortoiseHg = QStringLiteral("open /Applications/TortoiseHg.app");
  const QString files = QStringLiteral("open .");
#elif defined(Q_OS_WIN)
  const QString tortoiseHg = QStringLiteral("C:\\Program Files\\TortoiseHg\\thg.exe");
  const QString files = QStringLiteral("explorer .");
#else
  const QString tortoiseHg = QStringLiteral("thg");
  const QString files = QStringLiteral("xdg-open .");
#endif
  return {
      {QStringLiteral("TortoiseHg"), tortoiseHg, true, QStringLiteral("Open TortoiseHg for version control")},
      {QStringLiteral("Sublime Merge"), QStringLiteral("smerge . --launch-or-new-window -b"), true,
       QStringLiteral("Open Sublime Merge for version control")},
      {QStringLiteral("VSCode"), QStringLiteral("code ."), true, QStringLiteral("Open Visual Studio Code")},
      {QStringLiteral("Files"), files, true, QStringLiteral("Open file explorer")},
      {QStringLiteral("Terminal"), QString(), true, QStringLiteral("Open terminal in project directory")},
  };
}

void ProjectService::addVariants(QList<Command>& commands, const QString& listing) {
  // One line per command: its name, a tab, its variants joined by "/", a tab, its
  // description. Lines of another shape (a tool that has no such listing) add nothing.
  QHash<QString, QStringList> variants;
  for (const QString& line : listing.split(u'\n')) {
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 3 || fields[1].isEmpty()) continue;
    variants.insert(fields[0], fields[1].split(u'/', Qt::SkipEmptyParts));
  }
  for (Command& command : commands) command.variants = variants.value(command.name);
}

QFuture<QList<Command>> ProjectService::getExternalCommands(const QString& projectDir) {
  const QString prefix = commandPrefix();
  return ProcessService::runOutput(prefix + QLatin1String(" --help"), projectDir)
      .then([prefix](const QString& output) { return parseHelp(output, prefix); })
      .then([prefix, projectDir](const QList<Command>& commands) -> QFuture<QList<Command>> {
        if (commands.isEmpty()) {
          // makeReadyFuture of a list would give a future of its elements.
          QPromise<QList<Command>> none;
          none.start();
          none.addResult(commands);
          none.finish();
          return none.future();
        }
        // The help shows the variants of the lifecycle commands only, and as prose; the
        // completion listing names them for every command.
        return ProcessService::runOutput(prefix + QLatin1String(" __commands"), projectDir)
            .then([commands](const QString& listing) {
              QList<Command> withVariants = commands;
              addVariants(withVariants, listing);
              return withVariants;
            })
            .onFailed([commands] { return commands; });
      })
      .unwrap()
      // Without the tool's help the grid simply offers the tool shortcuts.
      .onFailed([] { return QList<Command>(); });
}

QFuture<QStringList> ProjectService::listRemoteRepos(const Settings& settings) {
  auto promise = std::make_shared<QPromise<QStringList>>();
  promise->start();
  const QFuture<QStringList> future = promise->future();

  if (settings.gitHost) {
    if (!settings.gitRoot) {
      promise->setException(std::make_exception_ptr(std::runtime_error("No Git owner (git_root) is set")));
      promise->finish();
      return future;
    }
    const QString host = *settings.gitHost;
    const QString owner = *settings.gitRoot;
    if (host == QLatin1String(kGitHubHost)) {
      const QString api = qEnvironmentVariableIsSet(kGitHubApiOverride) ? qEnvironmentVariable(kGitHubApiOverride)
                                                                        : QString::fromLatin1(kGitHubApi);
      _firstApiListing({QUrl(api + QLatin1String("/users/") + owner + QLatin1String("/repos?per_page=100")),
                        QUrl(api + QLatin1String("/orgs/") + owner + QLatin1String("/repos?per_page=100"))},
                       settings.gitToken, [] { return QtFuture::makeReadyFuture(QString()); }, promise);
    } else {
      const QString api = QLatin1String("https://") + host + QLatin1String("/api/v1");
      _firstApiListing({QUrl(api + QLatin1String("/users/") + owner + QLatin1String("/repos?limit=50")),
                        QUrl(api + QLatin1String("/orgs/") + owner + QLatin1String("/repos?limit=50"))},
                       settings.gitToken, [host, owner] { return sshListing(host, owner); }, promise);
    }
    return future;
  }

  if (settings.hgHost && settings.hgRoot) settleWith(sshListing(*settings.hgHost, *settings.hgRoot), promise);
  else settle<QStringList>(*promise, [] { return QStringList(); });
  return future;
}

void ProjectService::_firstApiListing(QList<QUrl> urls, const std::optional<QString>& token,
                                      std::function<QFuture<QString>()> fallback,
                                      std::shared_ptr<QPromise<QStringList>> promise) {
  // Whoever asked has gone: nothing further is asked.
  if (promise->isCanceled()) return promise->finish();
  if (urls.isEmpty()) return settleWith(fallback(), promise);
  const QUrl url = urls.takeFirst();
  // The continuation runs on the event loop, where the answer arrives; taking the future
  // itself lets it see a failed answer too.
  _fetchApiRepos(url, token).then([=](QFuture<std::optional<QStringList>> answer) {
    std::optional<QStringList> names;
    try {
      names = answer.result();
    } catch (...) {
      promise->setException(std::current_exception());
      promise->finish();
      return;
    }
    if (!names) return _firstApiListing(urls, token, fallback, promise);
    promise->addResult(*names);
    promise->finish();
  });
}

QFuture<std::optional<QStringList>> ProjectService::_fetchApiRepos(const QUrl& url,
                                                                   const std::optional<QString>& token) {
  auto promise = std::make_shared<QPromise<std::optional<QStringList>>>();
  promise->start();
  // One client per request, gone with its reply once the answer has been read.
  auto* client = new QNetworkAccessManager;
  QNetworkRequest request(url);
  request.setRawHeader("User-Agent", "velmora-projects");
  if (token) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
  QNetworkReply* reply = client->get(request);
  QObject::connect(reply, &QNetworkReply::finished, client, [client, reply, promise] {
    settle<std::optional<QStringList>>(*promise, [reply] { return namesFrom(reply); });
    client->deleteLater();
  });
  return promise->future();
}

QString ProjectService::normalisedName(const QString& name) { return name.toLower().replace(u' ', u'_'); }

std::optional<QString> ProjectService::nameProblem(const QString& name) {
  const std::string text = name.toStdString();
  const auto problem = qel::utilities::project_name_problem(text);
  if (!problem) return std::nullopt;
  return QString::fromStdString(qel::utilities::invalid_project_name_message(text, *problem));
}

namespace {

void requireName(const QString& name) {
  if (auto problem = ProjectService::nameProblem(name)) throw std::invalid_argument(problem->toStdString());
}

}  // namespace

void ProjectService::cloneProject(const Settings& settings, const QString& name) {
  requireName(name);
  const QString folder = requireDir(settings);
  ProcessService::openTerminal(folder, commandPrefix() + QLatin1String(" clone ") + shellWord(name));
}

QString ProjectService::createProject(const Settings& settings, const QString& name) {
  const QString normalised = normalisedName(name);
  requireName(normalised);
  const QString folder = requireDir(settings);
  ProcessService::openTerminal(folder, commandPrefix() + QLatin1String(" create ") + shellWord(normalised));
  return normalised;
}

}  // namespace gui
