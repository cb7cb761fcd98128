/*
 * Keeps the current colour scheme in one function-local static, which starts as the light scheme
 * built from the seed, and turns a scheme into the application's style, palette and font. apply
 * replaces the scheme first, then installs a fresh AppStyle and palette, so widgets painted
 * afterwards read the new colours through scheme(). preferredBrightness reads the environment
 * override, or else the current application palette.
 */
#include "gui/theme/theme.h"

#include "gui/theme/app_style.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

namespace gui {
namespace {

// Built on first use, so scheme() works even before any apply().
ColorScheme& current() {
  static ColorScheme scheme = ColorScheme::fromSeed(QColor::fromRgba(Theme::kSeed), Brightness::light);
  return scheme;
}

}  // namespace

Brightness Theme::preferredBrightness() {
  const QByteArray forced = qgetenv(kOverride).trimmed().toLower();
  if (forced == "dark") return Brightness::dark;
  if (forced == "light") return Brightness::light;
  // A window colour with lightness below 128 counts as dark.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

void Theme::apply(Brightness brightness) {
  current() = ColorScheme::fromSeed(QColor::fromRgba(kSeed), brightness);
  // A new style each time; QApplication takes ownership of it.
  QApplication::setStyle(new AppStyle);
  QApplication::setPalette(palette(current()));
  QFont font = QApplication::font();
  font.setPixelSize(14);
  QApplication::setFont(font);
}

const ColorScheme& Theme::scheme() { return current(); }

// Maps scheme roles onto palette roles. Mid and Dark also colour AppStyle's scroll-bar handle.
QPalette Theme::palette(const ColorScheme& s) {
  QPalette p;
  p.setColor(QPalette::Window, s.surface);
  p.setColor(QPalette::WindowText, s.onSurface);
  p.setColor(QPalette::Base, s.surface);
  p.setColor(QPalette::AlternateBase, s.surfaceContainer);
  p.setColor(QPalette::Text, s.onSurface);
  p.setColor(QPalette::Button, s.surfaceContainerHigh);
  p.setColor(QPalette::ButtonText, s.onSurface);
  p.setColor(QPalette::BrightText, s.error);
  p.setColor(QPalette::Highlight, s.primary);
  p.setColor(QPalette::HighlightedText, s.onPrimary);
  p.setColor(QPalette::ToolTipBase, s.inverseSurface);
  p.setColor(QPalette::ToolTipText, s.onInverseSurface);
  // Hints must not pass for values typed in.
  QColor hint = s.onSurfaceVariant;
  // At 60% alpha, placeholder text is fainter than text that was typed in.
  hint.setAlphaF(0.6f);
  p.setColor(QPalette::PlaceholderText, hint);
  p.setColor(QPalette::Link, s.primary);
  p.setColor(QPalette::Light, s.surfaceContainerLow);
  p.setColor(QPalette::Midlight, s.surfaceContainer);
  p.setColor(QPalette::Mid, s.outlineVariant);
  p.setColor(QPalette::Dark, s.outline);
  p.setColor(QPalette::Shadow, Qt::black);
  // Disabled text is onSurface at 38%, the same as disabled button content in AppStyle.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    QColor faded = s.onSurface;
    faded.setAlphaF(0.38f);
    p.setColor(QPalette::Disabled, role, faded);
  }
  return p;
}

void Theme::setTextStyle(QWidget* label, TextStyle style) {
  const ColorScheme& s = scheme();
  struct Look {
    int pixelSize;
    QFont::Weight weight;
    QColor color;
  };
  const Look look = [&]() -> Look {
    switch (style) {
      case TextStyle::headline: return {24, QFont::Bold, s.onSurface};
      case TextStyle::titleMedium: return {16, QFont::DemiBold, s.onSurface};
      case TextStyle::titleSmall: return {14, QFont::DemiBold, s.onSurfaceVariant};
      case TextStyle::body: return {14, QFont::Normal, s.onSurfaceVariant};
      case TextStyle::bodySmall: return {12, QFont::Normal, s.onSurfaceVariant};
    }
    // Reached only for a value outside the enum.
    return {14, QFont::Normal, s.onSurface};
  }();
  QFont font = label->font();
  font.setPixelSize(look.pixelSize);
  font.setWeight(look.weight);
  label->setFont(font);
  QPalette palette = label->palette();
  // Only WindowText is set, which is the role labels draw their text with.
  palette.setColor(QPalette::WindowText, look.color);
  label->setPalette(palette);
}

}  // namespace gui
