// The tool's settings readers over any projects.yml: the store never fails and gives a
// document (never null), `list`'s reader fails only with a reason, and each value the commands use is
// text or a reason.

#include "cli/config.h"
#include "qel/settings/yaml_settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = fuzz::scratch();
  qel_test::write_text(dir / "projects.yml", std::string(fuzz::text_of(data, size)));

  const qel::YAMLSettings store(dir.string(), "projects.yml");
  const nlohmann::json loaded = store.Load();
  fuzz::require(!loaded.is_null(), "the store gave null instead of the empty mapping");

  try {
    cli::_load_gui_settings(store.Path());
  } catch (const std::runtime_error&) {
    // A reason to show; any other exception ends the run as a finding.
  }
  for (const char* key : {"dir", "active", "vcs", "git_host", "git_root", "git_token", "hg_host", "hg_root"}) {
    try {
      cli::_resolve_dir(cli::setting_text(loaded, key));
    } catch (const cli::SettingsError&) {
    }
  }
  cli::_detect_vcs(loaded);
  return 0;
}
