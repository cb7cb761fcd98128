#pragma once
// The application's widget style: Fusion, with the scheme's buttons (filled, tonal, text,
// segments of a two-way choice, round icon buttons) and slim scroll bars drawn here.
//
// A style sheet could say the same, but it is resolved again for every widget as it is
// shown, which made the window's first frame a fifth slower; a style draws it directly.

#include <QProxyStyle>

namespace gui {

// What a button looks like, kept in its "variant" property; segments of a choice keep their
// place ("first", "middle", "last") in the "segment" property.
inline constexpr const char* kVariantProperty = "variant";
inline constexpr const char* kSegmentProperty = "segment";

class AppStyle : public QProxyStyle {
  Q_OBJECT

 public:
  AppStyle();

  void polish(QWidget* widget) override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                       const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                         const QWidget* widget) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

}  // namespace gui
