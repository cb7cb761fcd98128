#pragma once
// The addresses of a repository on the configured Mercurial or Git server.

#include <string>

#include <nlohmann/json.hpp>

#include "cli/config.h"

namespace cli {

class Projects {
 public:
  // Each builder reads the loaded settings unless given others.
  class Repos {
   public:
    // ssh://{hg_host}/{hg_root}/{project}, each value as it is (a root that begins with a
    // slash addresses the server's file-system root); ssh://{hg_host}/{project} for an empty
    // root. Throws SettingsError where hg_host or
    // hg_root is missing.
    static std::string SSH_URL(const std::string& project, const nlohmann::json& cfg = settings);
    // git@{host}:{root}/{project}.git, the root without leading slashes; without a root,
    // git@{host}:{project}.git.
    static std::string GIT_SSH_URL(const std::string& project, const nlohmann::json& cfg = settings);
    // https://[{token}@]{host}/[{root}/]{project}.git; the token travels in clear.
    static std::string GIT_HTTPS_URL(const std::string& project, const nlohmann::json& cfg = settings);
    // The HTTPS form where a non-empty git_token is set, else the SSH form.
    static std::string GIT_REMOTE_URL(const std::string& project, const nlohmann::json& cfg = settings);
  };
};

// `url` as messages show it: where it carries `token` after "https://", three asterisks
// stand in its place.
std::string _mask_token(const std::string& url, const std::string& token);

}  // namespace cli
