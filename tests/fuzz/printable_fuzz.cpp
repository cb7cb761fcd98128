// Text from outside as the tool shows it: whatever the bytes, what reaches the terminal is
// valid UTF-8 without control characters, showing it again changes nothing, text that was
// already fit to show is kept byte for byte, and its width is at least one column for each
// character and at most two.

#include "qel/utilities/printable.h"
#include "tests/fuzz/fuzz_support.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace {

// Qt reads broken UTF-8 as U+FFFD, so only valid UTF-8 comes back byte for byte.
bool valid_utf8(std::string_view text) {
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const std::string shown = qel::utilities::printable(text);

  fuzz::require(valid_utf8(shown), "shown text is not valid UTF-8");
  fuzz::require(!qel::utilities::has_control_character(shown), "shown text holds a control character");
  fuzz::require(qel::utilities::printable(shown) == shown, "showing shown text changed it");
  if (valid_utf8(text) && !qel::utilities::has_control_character(text))
    fuzz::require(shown == text, "text fit to show was changed");

  const QString decoded = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  const size_t characters = static_cast<size_t>(decoded.toUcs4().size());
  const size_t width = qel::utilities::display_width(shown);
  fuzz::require(width >= characters && width <= 2 * characters, "a width beyond one or two columns a character");
  return 0;
}
