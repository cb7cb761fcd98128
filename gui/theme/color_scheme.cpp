/*
 * Builds colour schemes from a seed by reading the seed's hue in CIE LCh(ab) and sampling five
 * tonal palettes at fixed L* tones; it also computes WCAG contrast. toLch takes a colour from sRGB
 * to linear RGB, then D65 XYZ, then Lab, then LCh. toneColor runs the path in reverse, and when
 * the requested chroma does not fit sRGB it bisects the chroma down to the largest that fits. Only
 * the seed's hue is used, so its lightness and chroma do not affect the scheme.
 */
#include "gui/theme/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gui {
namespace {

// D65 white point of CIE XYZ.
constexpr double kWhite[3] = {0.95047, 1.0, 1.08883};

// The piecewise sRGB transfer curve: linear near black, a 2.4 power above.
double linearize(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double delinearize(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// Lab's cube-root curve, with a linear segment below 216/24389.
double labF(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; }
// Tests t³ against the same threshold, so it inverts labF on both sides.
double labFInverse(double t) { return t * t * t > 216.0 / 24389 ? t * t * t : (116 * t - 16) / (24389.0 / 27); }

struct Lch {
  double l, c, h;
};

// Alpha is ignored. The hue is folded into 0…360.
Lch toLch(const QColor& color) {
  const double r = linearize(color.redF()), g = linearize(color.greenF()), b = linearize(color.blueF());
  const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
  const double fx = labF(x / kWhite[0]), fy = labF(y / kWhite[1]), fz = labF(z / kWhite[2]);
  const double l = 116 * fy - 16, a = 500 * (fx - fy), bb = 200 * (fy - fz);
  double h = std::atan2(bb, a) * 180 / std::numbers::pi;
  if (h < 0) h += 360;
  return {l, std::hypot(a, bb), h};
}

// Linear sRGB of an LCh colour; components outside 0…1 mean it is out of gamut.
void toLinearRgb(double l, double c, double h, double rgb[3]) {
  const double rad = h * std::numbers::pi / 180;
  const double a = c * std::cos(rad), b = c * std::sin(rad);
  const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  const double x = labFInverse(fx) * kWhite[0], y = labFInverse(fy) * kWhite[1], z = labFInverse(fz) * kWhite[2];
  rgb[0] = 3.2406 * x - 1.5372 * y - 0.4986 * z;
  rgb[1] = -0.9689 * x + 1.8758 * y + 0.0415 * z;
  rgb[2] = 0.0557 * x - 0.2040 * y + 1.0570 * z;
}

// The small tolerance keeps round-off on boundary colours such as white from counting as out of
// gamut.
bool inGamut(const double rgb[3]) {
  return std::all_of(rgb, rgb + 3, [](double v) { return v >= -1e-9 && v <= 1 + 1e-9; });
}

// WCAG relative luminance, computed from linearised channels.
double luminance(const QColor& c) {
  return 0.2126 * linearize(c.redF()) + 0.7152 * linearize(c.greenF()) + 0.0722 * linearize(c.blueF());
}

// The sRGB colour of lightness `tone` (0 black … 100 white) with the given hue (degrees)
// and chroma in CIE LCh(ab); the chroma is reduced until the colour fits sRGB.
QColor toneColor(double hue, double chroma, double tone) {
  double rgb[3];
  toLinearRgb(tone, chroma, hue, rgb);
  if (!inGamut(rgb)) {
    // 24 halvings narrow the chroma to within chroma/2²⁴. low starts at 0, a grey, and only ever
    // moves to midpoints that were in gamut.
    double low = 0, high = chroma;
    for (int step = 0; step < 24; ++step) {
      const double mid = (low + high) / 2;
      toLinearRgb(tone, mid, hue, rgb);
      (inGamut(rgb) ? low : high) = mid;
    }
    toLinearRgb(tone, low, hue, rgb);
  }
  // The clamps absorb the tolerance that inGamut allows.
  auto channel = [](double v) { return std::clamp(delinearize(std::clamp(v, 0.0, 1.0)), 0.0, 1.0); };
  return QColor::fromRgbF(float(channel(rgb[0])), float(channel(rgb[1])), float(channel(rgb[2])));
}

}  // namespace

// The lighter colour goes on top, so argument order does not matter. Black on white gives
// 1.05/0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a) + 0.05, lb = luminance(b) + 0.05;
  return std::max(la, lb) / std::min(la, lb);
}

// Chromas are 40 for primary, 16 for secondary, 4 for neutral and 8 for neutral variant. Error
// uses a fixed hue of 30 and chroma of 60, whatever the seed.
ColorScheme ColorScheme::fromSeed(const QColor& seed, Brightness brightness) {
  const double hue = toLch(seed).h;
  auto primary = [&](double tone) { return toneColor(hue, 40, tone); };
  auto secondary = [&](double tone) { return toneColor(hue, 16, tone); };
  auto neutral = [&](double tone) { return toneColor(hue, 4, tone); };
  auto neutralVariant = [&](double tone) { return toneColor(hue, 8, tone); };
  auto error = [](double tone) { return toneColor(30, 60, tone); };
  const bool light = brightness == Brightness::light;
  // Light and dark pick mirrored tones of the same palettes.
  auto pick = [light](double lightTone, double darkTone) { return light ? lightTone : darkTone; };

  ColorScheme s;
  s.brightness = brightness;
  // For example, primary is tone 40 in light and 80 in dark, while onPrimary is 100 and 20.
  s.primary = primary(pick(40, 80));
  s.onPrimary = primary(pick(100, 20));
  s.primaryContainer = primary(pick(90, 30));
  s.onPrimaryContainer = primary(pick(10, 90));
  s.secondaryContainer = secondary(pick(90, 30));
  s.onSecondaryContainer = secondary(pick(10, 90));
  s.error = error(pick(40, 80));
  s.onError = error(pick(100, 20));
  s.surface = neutral(pick(98, 6));
  s.onSurface = neutral(pick(10, 90));
  s.onSurfaceVariant = neutralVariant(pick(30, 80));
  s.surfaceContainerLow = neutral(pick(96, 10));
  s.surfaceContainer = neutral(pick(94, 12));
  s.surfaceContainerHigh = neutral(pick(92, 17));
  s.surfaceContainerHighest = neutral(pick(90, 22));
  s.outline = neutralVariant(pick(50, 60));
  s.outlineVariant = neutralVariant(pick(80, 30));
  s.inverseSurface = neutral(pick(20, 90));
  s.onInverseSurface = neutral(pick(95, 20));
  return s;
}

}  // namespace gui
