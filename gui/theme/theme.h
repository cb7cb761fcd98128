#pragma once
// The application's look: a green-seeded colour scheme in a light and a dark form, the
// palette and widget style made from it, and the text styles the screens use.

#include "gui/theme/color_scheme.h"

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace gui {

// The text styles of the screens: size, weight and colour of a label.
enum class TextStyle { headline, titleMedium, titleSmall, body, bodySmall };

class Theme {
 public:
  static constexpr QRgb kSeed = 0xff4caf50;  // green
  // "light" or "dark" forces that form, for screenshots and tests; unset follows the desktop.
  static constexpr const char* kOverride = "VELMORA_THEME";

  // The form the desktop prefers: the override, else the lightness of the platform's window
  // colour (Qt 6.4 has no colour-scheme hint of its own). Read it before apply() replaces
  // the application palette.
  static Brightness preferredBrightness();

  // Gives the whole application the scheme of `brightness`: style, palette and font.
  static void apply(Brightness brightness);

  // The scheme applied last (the light one before any).
  static const ColorScheme& scheme();

  static QPalette palette(const ColorScheme& scheme);

  static void setTextStyle(QWidget* label, TextStyle style);
};

}  // namespace gui
