// The help comment reader over any script: a description is one trimmed line of the file,
// as it is shown: tabs as spaces, other control characters as '?'.

#include <algorithm>

#include "cli/script_help.h"
#include "qel/utilities/printable.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script = fuzz::text_of(data, size);
  const std::filesystem::path file = fuzz::scratch() / "script.sh";
  qel_test::write_text(file, std::string(script));

  const auto help = cli::_extract_script_help(file);
  if (!help) return 0;
  fuzz::require(!qel::utilities::has_control_character(*help), "a description holds a control character");
  std::string spaced(script);
  std::replace(spaced.begin(), spaced.end(), '\t', ' ');
  fuzz::require(qel::utilities::printable(spaced).find(*help) != std::string::npos,
                "a description is not text of the script");
  if (!help->empty()) {
    constexpr std::string_view kBlanks = " \t\n\r\v\f";
    fuzz::require(kBlanks.find(help->front()) == std::string_view::npos &&
                      kBlanks.find(help->back()) == std::string_view::npos,
                  "a description keeps blanks at an end");
  }
  return 0;
}
