/*
 * Builds repository addresses from settings values: Mercurial over ssh, Git over SSH or HTTPS with
 * an optional token, and hides a token when an address is shown. The Git builders share
 * git_server, which tolerates missing values, while the Mercurial builder uses required, which
 * throws.
 */
#include "cli/repos_urls.h"

namespace cli {
namespace {

struct GitServer {
  std::string host;
  std::string root;  // without leading slashes
};

// Missing host or root becomes empty. Leading slashes go: "//srv/git" becomes "srv/git", and "///"
// becomes empty, since erase up to npos clears all.
GitServer git_server(const nlohmann::json& cfg) {
  GitServer server{setting_text(cfg, "git_host").value_or(""), setting_text(cfg, "git_root").value_or("")};
  server.root.erase(0, server.root.find_first_not_of('/'));
  return server;
}

// Only an absent value throws; an empty one is returned as it is.
std::string required(const nlohmann::json& cfg, const char* key) {
  auto value = setting_text(cfg, key);
  if (!value) throw SettingsError("Missing '" + std::string(key) + "' in settings.");
  return *value;
}

}  // namespace

std::string Projects::Repos::SSH_URL(const std::string& project, const nlohmann::json& cfg) {
  const std::string host = required(cfg, "hg_host");
  const std::string root = required(cfg, "hg_root");
  // An empty root is the login folder, where the remote creation works too.
  return "ssh://" + host + "/" + (root.empty() ? "" : root + "/") + project;
}

std::string Projects::Repos::GIT_SSH_URL(const std::string& project, const nlohmann::json& cfg) {
  GitServer server = git_server(cfg);
  return "git@" + server.host + ":" + (server.root.empty() ? "" : server.root + "/") + project + ".git";
}

std::string Projects::Repos::GIT_HTTPS_URL(const std::string& project, const nlohmann::json& cfg) {
  GitServer server = git_server(cfg);
  std::string token = setting_text(cfg, "git_token").value_or("");
  return "https://" + (token.empty() ? "" : token + "@") + server.host + "/" +
         (server.root.empty() ? "" : server.root + "/") + project + ".git";
}

// An empty token counts as none.
std::string Projects::Repos::GIT_REMOTE_URL(const std::string& project, const nlohmann::json& cfg) {
  if (setting_text(cfg, "git_token").value_or("").empty()) return GIT_SSH_URL(project, cfg);
  return GIT_HTTPS_URL(project, cfg);
}

std::string _mask_token(const std::string& url, const std::string& token) {
  const std::string prefix = "https://";
  if (token.empty() || !url.starts_with(prefix + token + "@")) return url;
  return prefix + "***" + url.substr(prefix.size() + token.size());
}

}  // namespace cli
