// Text from outside as the tool shows it: whatever the bytes, what reaches the terminal is
// valid UTF-8 without control characters, showing it again changes nothing, text that was
// already fit to show is kept byte for byte, and its width is at least one column for each
// character and at most two.

#include "qel/utilities/printable.h"
#include "tests/fuzz/fuzz_support.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const std::string shown = qel::utilities::printable(text);

  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString decoded = utf8(QByteArray(shown.data(), static_cast<qsizetype>(shown.size())));
  fuzz::require(!utf8.hasError(), "shown text is not valid UTF-8");
  fuzz::require(!qel::utilities::has_control_character(shown), "shown text holds a control character");
  fuzz::require(qel::utilities::printable(shown) == shown, "showing shown text changed it");

  QStringDecoder original(QStringDecoder::Utf8);
  original(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  if (!original.hasError() && !qel::utilities::has_control_character(text))
    fuzz::require(shown == text, "text fit to show was changed");

  const size_t characters = static_cast<size_t>(decoded.toUcs4().size());
  const size_t width = qel::utilities::display_width(shown);
  fuzz::require(width >= characters && width <= 2 * characters, "a width beyond one or two columns a character");
  return 0;
}
