// Repository listings against a local HTTPS server (certificate made at test time and
// trusted by the client) and a local "server" folder reached through the ssh stand-in.

#include "gui/services/project_service.h"
#include "gui_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace gui {
namespace {

using nlohmann::json;
using test::await;
using test::ScopedEnv;

// One HTTPS server serves the whole suite. Each test gets a fresh shimRoot_, its own environment,
// an empty route table and no request or ssh logs.
class RemoteReposTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new QTemporaryDir;
    const QString cert = files_->path() + "/cert.pem", key = files_->path() + "/key.pem";
    ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                            "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
                                            "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"}),
              0);
    // The certificate is added as a CA to the default TLS configuration, so HTTPS requests made
    // after this trust the local server.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(cert));
    QSslConfiguration::setDefaultConfiguration(tls);

    // The route table starts empty before the server is launched.
    test::writeFile(routesPath(), "{}");
    server_ = new QProcess;
    server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server gets the certificate, key, route table and request log paths. Its standard error
    // is forwarded to the test's own.
    server_->start("python3", {VELMORA_GUI_TEST_DIR "/https_server.py", cert, key, routesPath(), logPath()});
    // The first line the server prints is read as its port. The wait is up to 20 s.
    ASSERT_TRUE(server_->waitForReadyRead(20000)) << "the HTTPS test server did not start";
    port_ = QString::fromUtf8(server_->readLine()).trimmed();
  }

  // kill and waitForFinished end the server before its QProcess is deleted. Deleting files_
  // removes the certificate, routes and logs.
  static void TearDownTestSuite() {
    server_->kill();
    server_->waitForFinished();
    delete server_;
    delete files_;
  }

  // Resetting the routes and removing both logs means requests() and sshWasRun() see only what the
  // current test caused.
  void SetUp() override {
    test::writeFile(routesPath(), "{}");
    QFile::remove(logPath());
    QFile::remove(sshLogPath());
  }

  static QString routesPath() { return files_->path() + "/routes.json"; }
  static QString logPath() { return files_->path() + "/requests.log"; }
  static QString sshLogPath() { return files_->path() + "/ssh.log"; }
  static QString host() { return "localhost:" + port_; }

  // Answers for request paths (with their query).
  static void answer(const json& routes) { test::writeFile(routesPath(), QByteArray::fromStdString(routes.dump())); }
  // The body is serialised to a string under "body". Cases that need a body that is not JSON, or
  // not UTF-8, build the route entry by hand.
  static json reply(int status, const json& body) { return {{"status", status}, {"body", body.dump()}}; }

  // The requests the server saw, in order.
  static std::vector<json> requests() {
    // Each log line is parsed as one JSON request. With no log file the server saw nothing, and
    // the list is empty.
    std::vector<json> seen;
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return seen;
    while (!log.atEnd()) seen.push_back(json::parse(log.readLine().toStdString()));
    return seen;
  }
  static std::vector<std::string> requestedPaths() {
    std::vector<std::string> paths;
    for (const auto& request : requests()) paths.push_back(request["path"]);
    return paths;
  }
  // SSH_SHIM_LOG points at this path and SetUp removes it, so its existence shows ssh ran during
  // this test.
  bool sshWasRun() const { return QFile::exists(sshLogPath()); }

  // A server folder for `host` holding the folders `names` under `folder`.
  void serverFolder(const QString& serverHost, const QString& folder, const QStringList& names) const {
    // Repository folders are made at shimRoot_/<host>/<folder>/<name>. The ssh listing tests find
    // them there for that host and folder.
    for (const QString& name : names) QDir().mkpath(shimRoot_.path() + u'/' + serverHost + u'/' + folder + u'/' + name);
  }

  // gitRoot is always "org", so request paths name org. The token is unset unless one is given,
  // and whether it is set decides the Authorization header.
  Settings git(const QString& gitHost, std::optional<QString> token = std::nullopt) const {
    Settings settings;
    settings.gitHost = gitHost;
    settings.gitRoot = "org";
    settings.gitToken = token;
    return settings;
  }

  // Blocks until listRemoteRepos' future settles. result() rethrows a failure, which the error
  // tests catch as std::runtime_error.
  static QStringList list(const Settings& settings) { return await(ProjectService::listRemoteRepos(settings)).result(); }

  static inline QTemporaryDir* files_ = nullptr;
  static inline QProcess* server_ = nullptr;
  static inline QString port_;

  // shimRoot_ is declared, and so built, before shimRootEnv_ reads its path. port_ is filled by
  // SetUpTestSuite before any fixture exists, so githubApi_ has a real port.
  QTemporaryDir shimRoot_;
  // Putting the test support folder first on PATH makes its programs win over system ones of the
  // same name.
  ScopedEnv path_{"PATH", QByteArray(VELMORA_TEST_SUPPORT_DIR ":") + qgetenv("PATH")};
  ScopedEnv shimRootEnv_{"SSH_SHIM_ROOT", shimRoot_.path().toUtf8()};
  ScopedEnv shimLog_{"SSH_SHIM_LOG", sshLogPath().toUtf8()};
  // Redirects the GitHub API base to the local server, so github.com listings reach the route
  // table.
  ScopedEnv githubApi_{ProjectService::kGitHubApiOverride, ("https://localhost:" + port_).toUtf8()};
};

// Only the orgs path has a route, so the users path is asked first and fails, then the orgs path
// answers. The names come back sorted although the server sent b before a.
TEST_F(RemoteReposTest, UsersNotFoundThenOrganisationListingSorted) {
  answer({{"/api/v1/orgs/org/repos?limit=50", reply(200, json::array({{{"name", "b"}}, {{"name", "a"}}}))}});
  EXPECT_EQ(list(git(host())), (QStringList{"a", "b"}));
  // Exact order: the users path first, then the orgs path.
  EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/api/v1/users/org/repos?limit=50",
                                                        "/api/v1/orgs/org/repos?limit=50"}));
  EXPECT_FALSE(sshWasRun());
}

TEST_F(RemoteReposTest, AnEmptyUserListingIsTheAnswer) {
  answer({{"/api/v1/users/org/repos?limit=50", reply(200, json::array())},
          {"/api/v1/orgs/org/repos?limit=50", reply(200, json::array({{{"name", "x"}}}))}});
  // Both the orgs path and the ssh folder would give "x". The empty users answer still stands,
  // with one request made and no ssh.
  serverFolder(host(), "org", {"x"});
  EXPECT_EQ(list(git(host())), QStringList());
  EXPECT_EQ(requestedPaths().size(), 1u);
  EXPECT_FALSE(sshWasRun());
}

TEST_F(RemoteReposTest, WhenTheApiGivesNothingTheFolderIsListedOverSsh) {
  struct Case {
    const char* label;
    json routes;
  };
  // Each case leaves the API with nothing usable: an error status, a body that is not JSON, or one
  // that is not UTF-8. The orgs path has no route in any case.
  const Case cases[] = {
      {"both paths fail", {{"/api/v1/users/org/repos?limit=50", reply(500, json::object())}}},
      {"not JSON", {{"/api/v1/users/org/repos?limit=50", {{"status", 200}, {"body", "<html>"}}}}},
      {"not UTF-8", {{"/api/v1/users/org/repos?limit=50", {{"status", 200}, {"body_hex", "5b7b226e616d65223a2022ff227d5d"}}}}},
  };
  serverFolder(host(), "org", {"zeta", "alpha"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Removing the log per case keeps the two-request count to this case's own users and orgs
    // requests.
    QFile::remove(logPath());
    answer(c.routes);
    const QStringList names = list(git(host()));
    EXPECT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains("alpha") && names.contains("zeta"));
    // Both API paths are asked before the ssh folder listing is used. Only the names are checked,
    // not their order.
    EXPECT_EQ(requestedPaths().size(), 2u);
  }
}

// Nothing answers on port 1, so the listing falls back to ssh. The folder is keyed by the same
// "localhost:1" string, port included.
TEST_F(RemoteReposTest, AnUnreachableApiFallsBackToSsh) {
  serverFolder("localhost:1", "org", {"one"});
  EXPECT_EQ(list(git("localhost:1")), QStringList{"one"});
}

// Each body is valid JSON but not an array of objects with a string "name". That is an error, not
// a fallback, unlike the unparseable bodies above.
TEST_F(RemoteReposTest, AnAnswerOfTheWrongShapeEndsTheListingWithAnError) {
  const json wrongBodies[] = {json::object({{"message", "x"}}), json::array({1}), json::array({{{"name", 5}}}),
                              json::array({{{"full_name", "a"}}}), json("text")};
  serverFolder(host(), "org", {"x"});
  for (const json& body : wrongBodies) {
    SCOPED_TRACE(body.dump());
    QFile::remove(logPath());
    answer({{"/api/v1/users/org/repos?limit=50", reply(200, body)}});
    EXPECT_THROW(await(ProjectService::listRemoteRepos(git(host()))).result(), std::runtime_error);
    // The orgs path is not tried after a wrongly shaped answer, and ssh is not used even though
    // the folder holds "x".
    EXPECT_EQ(requestedPaths().size(), 1u) << "the orgs path is not asked";
  }
  EXPECT_FALSE(sshWasRun());
}

// With a token, every request carries it as a Bearer authorization header along with the user
// agent.
TEST_F(RemoteReposTest, TheTokenGoesWithEveryRequestAndOnlyWhenSet) {
  list(git(host(), "s3cret"));
  for (const json& request : requests()) {
    EXPECT_EQ(request["authorization"], "Bearer s3cret");
    EXPECT_EQ(request["user_agent"], "velmora-projects");
  }
  QFile::remove(logPath());
  list(git(host()));
  ASSERT_EQ(requests().size(), 2u);
  // No routes are set, so both paths are asked, and without a token the log has no authorization
  // value at all.
  for (const json& request : requests()) EXPECT_TRUE(request["authorization"].is_null());
}

// For github.com the paths have no /api/v1 prefix and use per_page=100. Failing answers give an
// empty list without ssh, though a github.com folder exists.
TEST_F(RemoteReposTest, GitHubIsAskedOnItsApiHostAndNeverOverSsh) {
  serverFolder("github.com", "org", {"local"});
  EXPECT_EQ(list(git("github.com", "tok")), QStringList());
  EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/users/org/repos?per_page=100", "/orgs/org/repos?per_page=100"}));
  EXPECT_EQ(requests().front()["authorization"], "Bearer tok");
  EXPECT_FALSE(sshWasRun());

  QFile::remove(logPath());
  // The users path now answers, and its names come back sorted.
  answer({{"/users/org/repos?per_page=100", reply(200, json::array({{{"name", "web"}}, {{"name", "Api"}}}))}});
  EXPECT_EQ(list(git("github.com")), (QStringList{"Api", "web"}));
}

TEST_F(RemoteReposTest, MercurialIsListedOverSshInThePrintedOrder) {
  // ls prints a name that ends in a line feed with a blank line after it.
  ScopedEnv collation("LC_ALL", "C");
  // LC_ALL=C makes ls print in byte order. The name with a line feed comes back as "b-repo", and
  // the blank line it leaves yields no name, so three names remain.
  serverFolder("hg.example", "repos", {"c-repo", "b-repo\n", "a-repo"});
  Settings settings;
  settings.hgHost = "hg.example";
  settings.hgRoot = "repos";
  EXPECT_EQ(list(settings), (QStringList{"a-repo", "b-repo", "c-repo"}));

  // With a Git host and root also set, only the Git answer is used.
  settings.gitHost = host();
  settings.gitRoot = "org";
  answer({{"/api/v1/users/org/repos?limit=50", reply(200, json::array({{{"name", "from-git"}}}))}});
  EXPECT_EQ(list(settings), QStringList{"from-git"}) << "Git wins when both are set";
}

// A Mercurial host without a root, or no host at all, lists nothing without any request or ssh. A
// Git host without a root throws instead.
TEST_F(RemoteReposTest, IncompleteSettingsListNothingOrFail) {
  Settings noRoot;
  noRoot.hgHost = "hg.example";
  EXPECT_EQ(list(noRoot), QStringList());
  EXPECT_EQ(list(Settings()), QStringList());
  EXPECT_FALSE(sshWasRun());
  EXPECT_TRUE(requests().empty());

  Settings gitNoRoot;
  gitNoRoot.gitHost = host();
  EXPECT_THROW(await(ProjectService::listRemoteRepos(gitNoRoot)).result(), std::runtime_error);
}

TEST_F(RemoteReposTest, AnSshListingWithoutBashIsAnError) {
  QTemporaryDir emptyBin;
  // PATH is an empty folder, so no bash can be found, and the ssh listing throws rather than
  // returning an empty list.
  ScopedEnv path("PATH", emptyBin.path().toUtf8());
  Settings settings;
  settings.hgHost = "hg.example";
  settings.hgRoot = "repos";
  EXPECT_THROW(await(ProjectService::listRemoteRepos(settings)).result(), std::runtime_error);
}

}  // namespace
}  // namespace gui
