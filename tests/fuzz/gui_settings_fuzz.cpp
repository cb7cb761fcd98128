// The GUI's settings reader over any ~/.projects/projects.yml: it never fails, and the record
// it gives is saved and read back unchanged.

#include "gui/services/settings_service.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("HOME", fuzz::scratch().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The corpus replay has no initialisation hook of its own.
  static const int home_set = LLVMFuzzerInitialize(nullptr, nullptr);
  (void)home_set;
  qel_test::write_text(fuzz::scratch() / ".projects/projects.yml", std::string(fuzz::text_of(data, size)));

  const gui::Settings loaded = gui::SettingsService::load();
  gui::SettingsService::save(loaded);
  fuzz::require(gui::SettingsService::load() == loaded, "a saved record read back differently");
  return 0;
}
