// The colour schemes made from the seed: readable pairs in both forms, and the form chosen
// by the override.

#include "gui/theme/theme.h"
#include "gui_test_support.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

// Builds the light and the dark scheme from the same seed and checks each text colour against the
// background it is drawn on. The failure message names both colours, so a failing pair can be
// found directly.
TEST(ThemeTest, EveryTextColourIsReadableOnItsBackgroundInBothForms) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    const ColorScheme s = ColorScheme::fromSeed(QColor::fromRgba(Theme::kSeed), brightness);
    const std::pair<QColor, QColor> pairs[] = {
        {s.onPrimary, s.primary},
        {s.onPrimaryContainer, s.primaryContainer},
        {s.onSecondaryContainer, s.secondaryContainer},
        {s.onSurface, s.surface},
        {s.onSurface, s.surfaceContainerHighest},
        {s.onSurfaceVariant, s.surface},
        {s.onInverseSurface, s.inverseSurface},
        {s.onError, s.error},
    };
    // Each pair must reach a contrast ratio of at least 4.5. The check is symmetric in intent:
    // text is the first colour and background the second.
    for (const auto& [text, background] : pairs)
      EXPECT_GE(contrastRatio(text, background), 4.5)
          << text.name().toStdString() << " on " << background.name().toStdString();
    // The primary colour is still green, not a grey.
    EXPECT_NEAR(s.primary.hslHueF() * 360, QColor::fromRgba(Theme::kSeed).hslHueF() * 360, 25);
    EXPECT_GT(s.primary.hslSaturationF(), 0.3);
  }
  // A different seed still gives a surface near black in the dark form and near white in the light
  // form, on QColor's 0 to 255 lightness scale.
  EXPECT_LT(ColorScheme::fromSeed(Qt::green, Brightness::dark).surface.lightness(), 40);
  EXPECT_GT(ColorScheme::fromSeed(Qt::green, Brightness::light).surface.lightness(), 240);
}

TEST(ThemeTest, TheOverrideChoosesTheForm) {
  {
    // Each ScopedEnv ends with its block, so only one override value is set when
    // preferredBrightness reads it. The capitalised "Light" below expects the value to be matched
    // without regard to case.
    test::ScopedEnv dark(Theme::kOverride, "dark");
    EXPECT_EQ(Theme::preferredBrightness(), Brightness::dark);
  }
  {
    test::ScopedEnv light(Theme::kOverride, "Light");
    EXPECT_EQ(Theme::preferredBrightness(), Brightness::light);
  }
}

}  // namespace
}  // namespace gui
