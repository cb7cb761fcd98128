// Zip extraction of any archive: it fails only with a reason, and nothing it writes lands
// outside the target folder.

#include "qel/utilities/zip_archive.h"
#include "tests/fuzz/fuzz_support.h"

#include <exception>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The archive and the target side by side in a folder of their own: anything else that
  // appears in it, or beside it, escaped the target.
  const fs::path sandbox = fuzz::scratch() / "sandbox";
  fs::remove_all(sandbox);
  const fs::path target = sandbox / "target";
  fs::create_directories(target);
  qel_test::write_text(sandbox / "archive.zip", std::string(fuzz::text_of(data, size)));

  try {
    qel::utilities::UnzipFile((sandbox / "archive.zip").string(), target.string());
  } catch (const std::exception&) {
    // A broken archive or a refused entry is reported; what was written must still be inside.
  }

  for (const auto& entry : fs::directory_iterator(fuzz::scratch()))
    fuzz::require(entry.path().filename() == "sandbox", "an entry landed beside the sandbox");
  for (const auto& entry : fs::directory_iterator(sandbox)) {
    const fs::path name = entry.path().filename();
    fuzz::require(name == "target" || name == "archive.zip", "an entry landed beside the target");
  }
  for (const auto& entry : fs::recursive_directory_iterator(target))
    fuzz::require(!entry.is_symlink(), "extraction made a link");
  return 0;
}
