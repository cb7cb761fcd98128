#pragma once
// The colour roles the screens paint with, generated from one seed colour: tonal palettes
// whose tones are CIE L* lightness, so that a role keeps its contrast whatever the seed.

#include <QColor>

namespace gui {

enum class Brightness { light, dark };

struct ColorScheme {
  Brightness brightness = Brightness::light;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondaryContainer, onSecondaryContainer;
  QColor error, onError;
  QColor surface, onSurface, onSurfaceVariant;
  QColor surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  QColor outline, outlineVariant;
  QColor inverseSurface, onInverseSurface;

  // The seed's hue at fixed chromas: vivid for the primary roles, muted for the secondary
  // ones, nearly grey for surfaces and outlines.
  static ColorScheme fromSeed(const QColor& seed, Brightness brightness);
};

// WCAG contrast ratio of two colours (1 … 21).
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace gui
