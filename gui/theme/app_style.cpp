/*
 * Draws the scheme's buttons and slim scroll bars on top of Fusion. Each widget's variant and
 * segment properties pick a Kind, and drawControl, drawComplexControl and sizeFromContents use it
 * to draw and size push buttons and icon tool buttons themselves; everything else goes to the base
 * style. Button colours are read from Theme::scheme() at paint time, so a repaint shows whichever
 * scheme was applied last. Scroll bars have no arrows: subControlRect lays the handle and both
 * pages over the whole bar, and drawComplexControl paints only the handle. pixelMetric fixes the
 * bar at 10 pixels thick with a handle of at least 28. polish turns on hover events so the state
 * layers can appear.
 */
#include "gui/theme/app_style.h"

#include "gui/theme/theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace gui {
namespace {

// The look a widget asks for. none leaves the widget to Fusion. icon is drawn only for tool
// buttons; push buttons of that kind fall back to Fusion.
enum class Kind { none, filled, tonal, text, segment, icon };

// Any value of the segment property wins over the variant. A null widget, or a missing or unknown
// variant, gives none.
Kind kindOf(const QWidget* widget) {
  if (!widget) return Kind::none;
  if (widget->property(kSegmentProperty).isValid()) return Kind::segment;
  const QByteArray variant = widget->property(kVariantProperty).toByteArray();
  if (variant == "filled") return Kind::filled;
  if (variant == "tonal") return Kind::tonal;
  if (variant == "text") return Kind::text;
  if (variant == "icon") return Kind::icon;
  return Kind::none;
}

// Scroll-bar thickness, returned for PM_ScrollBarExtent.
constexpr int kScrollBarExtent = 10;
// Shortest handle. pixelMetric reports it, and subControlRect uses it as the lower clamp on the
// handle length.
constexpr int kSliderMinimum = 28;

// Scales the colour's existing alpha instead of replacing it, so a transparent colour stays
// transparent.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(color.alphaF() * alpha));
  return color;
}

// The state layer of a hovered or pressed control, in its content colour.
std::optional<QColor> stateLayer(const QStyleOption& option, const QColor& content) {
  // A disabled control gets no layer at all. A pressed control gets 12%, which wins over the 8%
  // for hover.
  if (!(option.state & QStyle::State_Enabled)) return std::nullopt;
  if (option.state & QStyle::State_Sunken) return withAlpha(content, 0.12);
  if (option.state & QStyle::State_MouseOver) return withAlpha(content, 0.08);
  return std::nullopt;
}

// Where the keyboard stands: a ring inside the control's edge, in a colour that shows on
// its fill.
bool showsFocus(const QStyleOption& option) {
  // Both flags are required, so the ring appears only when focus arrived from the keyboard; a
  // click that focuses a button draws no ring.
  return option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange;
}
QPen focusPen(const QColor& color) { return QPen(color, 2); }

// A border with zero alpha means drawButton strokes no outline.
struct ButtonColours {
  QColor fill;
  QColor content;
  QColor border;
};

// Only segments look at the option state. A checked segment takes the tonal container colours, and
// every segment keeps the outline border.
ButtonColours coloursOf(Kind kind, const QStyleOptionButton& option) {
  const ColorScheme& s = Theme::scheme();
  switch (kind) {
    case Kind::filled: return {s.primary, s.onPrimary, Qt::transparent};
    case Kind::tonal: return {s.secondaryContainer, s.onSecondaryContainer, Qt::transparent};
    case Kind::text: return {Qt::transparent, s.primary, Qt::transparent};
    case Kind::segment:
      if (option.state & QStyle::State_On) return {s.secondaryContainer, s.onSecondaryContainer, s.outline};
      return {Qt::transparent, s.onSurface, s.outline};
    default: return {Qt::transparent, s.onSurface, Qt::transparent};
  }
}

// Space on each side of the label; sizeFromContents adds it twice. For example, a filled button
// with an 80-pixel label is 80 + 2×24 = 128 wide.
int horizontalPadding(Kind kind) {
  switch (kind) {
    case Kind::filled: return 24;
    case Kind::text: return 12;
    default: return 16;
  }
}

// Tonal buttons are 32 pixels high; every other kind is 40.
int heightOf(Kind kind) { return kind == Kind::tonal ? 32 : 40; }

// Keeps the widget's font family but forces 14 px semibold. Both sizeFromContents and drawButton
// use this font, so the measured size matches what is drawn.
QFont labelFont(const QWidget* widget) {
  QFont font = widget ? widget->font() : QFont();
  font.setPixelSize(14);
  font.setWeight(QFont::DemiBold);
  return font;
}

// A pill, or for a segment a pill cut where it meets its neighbours.
QPainterPath buttonShape(const QRectF& box, Kind kind, const QWidget* widget) {
  QPainterPath path;
  const qreal radius = box.height() / 2;
  if (kind != Kind::segment) {
    path.addRoundedRect(box, radius, radius);
    return path;
  }
  // Only a segment reaches this line, and kindOf returns segment only for a non-null widget.
  // "first" rounds the left end and "last" the right; any other value leaves both ends square.
  const QByteArray place = widget->property(kSegmentProperty).toByteArray();
  const bool roundLeft = place == "first", roundRight = place == "last";
  path.moveTo(box.left() + (roundLeft ? radius : 0), box.top());
  path.lineTo(box.right() - (roundRight ? radius : 0), box.top());
  // The right cap is a half circle from the top (90°) sweeping clockwise to the bottom. For
  // example, a 40-high box gives radius 20 and a 40-wide arc rectangle.
  if (roundRight) path.arcTo(QRectF(box.right() - 2 * radius, box.top(), 2 * radius, box.height()), 90, -180);
  else path.lineTo(box.right(), box.bottom());
  path.lineTo(box.left() + (roundLeft ? radius : 0), box.bottom());
  // The left cap sweeps from the bottom (270°) back up to the top, which closes the outline.
  if (roundLeft) path.arcTo(QRectF(box.left(), box.top(), 2 * radius, box.height()), 270, -180);
  else path.lineTo(box.left(), box.top());
  path.closeSubpath();
  return path;
}

// Paints in layers: fill and border, then the state layer over the same shape, then the focus
// ring, then icon and label. Each later layer must paint over the earlier ones.
void drawButton(const QStyleOptionButton& option, QPainter* painter, const QWidget* widget, Kind kind,
                const QStyle* style) {
  ButtonColours colours = coloursOf(kind, option);
  const bool enabled = option.state & QStyle::State_Enabled;
  if (!enabled) {
    // When disabled, a visible fill turns into onSurface at 12%, a transparent fill stays
    // transparent, and the content becomes onSurface at 38%.
    colours.fill = colours.fill.alpha() ? withAlpha(Theme::scheme().onSurface, 0.12) : colours.fill;
    colours.content = withAlpha(Theme::scheme().onSurface, 0.38);
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-pixel border on pixel centres, so antialiasing keeps it crisp.
  const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = buttonShape(box, kind, widget);
  painter->setPen(colours.border.alpha() ? QPen(colours.border, 1) : Qt::NoPen);
  painter->setBrush(colours.fill);
  painter->drawPath(shape);
  if (auto layer = stateLayer(option, colours.content)) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(*layer);
    painter->drawPath(shape);
  }
  if (showsFocus(option)) {
    // On a filled button the ring uses onPrimary so it shows against the primary fill; every other
    // kind uses primary.
    painter->setPen(focusPen(kind == Kind::filled ? Theme::scheme().onPrimary : Theme::scheme().primary));
    painter->setBrush(Qt::NoBrush);
    // The ring follows the same shape inset a further 1.5, so the 2-pixel pen lies inside the
    // control's edge.
    painter->drawPath(buttonShape(box.adjusted(1.5, 1.5, -1.5, -1.5), kind, widget));
  }

  // Icon and label, centred together.
  const QFont font = labelFont(widget);
  const QFontMetrics metrics(font);
  const int gap = option.icon.isNull() ? 0 : 8;
  const int iconWidth = option.icon.isNull() ? 0 : option.iconSize.width();
  // The width is measured with "&&" collapsed to "&", which matches what the mnemonic drawing
  // below shows.
  const int textWidth = metrics.horizontalAdvance(QString(option.text).replace(QLatin1String("&&"), QLatin1String("&")));
  // Left edge of the centred icon, gap and text group. For example, a 120-wide rect with an 18
  // icon, an 8 gap and 60 of text starts (120−18−8−60)/2 = 17 in.
  int x = option.rect.x() + (option.rect.width() - iconWidth - gap - textWidth) / 2;
  if (!option.icon.isNull()) {
    const QRect iconBox(x, option.rect.y() + (option.rect.height() - option.iconSize.height()) / 2,
                        option.iconSize.width(), option.iconSize.height());
    option.icon.paint(painter, iconBox, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    x += iconWidth + gap;
  }
  painter->setFont(font);
  QPalette palette = option.palette;
  // drawItemText takes its colour from the ButtonText role, so the content colour is put there.
  palette.setColor(QPalette::ButtonText, colours.content);
  // "&&" in a label stands for one literal "&": the shortcut marking draws it so.
  style->drawItemText(painter, QRect(x, option.rect.y(), textWidth + 2, option.rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette, enabled, option.text,
                      QPalette::ButtonText);
  // Undoes the antialiasing, pen, brush and font changes for the caller.
  painter->restore();
}

}  // namespace

// Wraps a Fusion style created by QStyleFactory; QProxyStyle takes ownership of that base style.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Scroll bars are included because the handle changes colour on hover.
void AppStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // Hover states need hover events.
  if (kindOf(widget) != Kind::none || qobject_cast<QScrollBar*>(widget)) widget->setAttribute(Qt::WA_Hover);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
  const Kind kind = kindOf(widget);
  // Push buttons with no kind or the icon kind, and options that are not a QStyleOptionButton,
  // fall through to Fusion.
  if (element == CE_PushButton && kind != Kind::none && kind != Kind::icon) {
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
      return drawButton(*button, painter, widget, kind, this);
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
  // For icon tool buttons only three things are drawn: a round state layer, a focus ring, and the
  // icon centred at its iconSize. No Fusion frame or text is drawn.
  if (control == CC_ToolButton && kindOf(widget) == Kind::icon) {
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The state layer uses the palette's ButtonText colour, painted as an ellipse that fills the
    // rect.
    if (auto layer = stateLayer(*option, option->palette.color(QPalette::ButtonText))) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(*layer);
      painter->drawEllipse(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (showsFocus(*option)) {
      painter->setPen(focusPen(Theme::scheme().primary));
      painter->setBrush(Qt::NoBrush);
      // Inset by 1 so the 2-pixel pen stays inside the button.
      painter->drawEllipse(QRectF(option->rect).adjusted(1, 1, -1, -1));
    }
    const QRect iconBox = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, button->iconSize, option->rect);
    button->icon.paint(painter, iconBox);
    painter->restore();
    return;
  }
  if (control == CC_ScrollBar) {
    // A rounded handle on nothing: no groove, no arrows.
    const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    // A zero-sized handle draws nothing; the groove is never painted.
    if (handle.isEmpty()) return;
    // Hover or drag moves the handle from Mid to Dark, which Theme::palette sets to outlineVariant
    // and outline.
    const bool active = option->state & (State_MouseOver | State_Sunken);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(option->palette.color(active ? QPalette::Dark : QPalette::Mid));
    const QRectF shape = QRectF(handle).adjusted(2, 2, -2, -2);
    // A radius of half the short side makes the ends full semicircles. For example, a 10-wide bar
    // inset by 2 on each side is 6 wide, so the radius is 3.
    const qreal radius = std::min(shape.width(), shape.height()) / 2;
    painter->drawRoundedRect(shape, radius, radius);
    painter->restore();
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                               const QWidget* widget) const {
  const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
  // Only scroll bars are laid out here; every other control goes to the base style.
  if (!bar) return QProxyStyle::subControlRect(control, option, subControl, widget);

  // The whole bar rect serves as the groove, since there are no arrow buttons.
  const QRect groove = bar->rect;
  const bool vertical = bar->orientation == Qt::Vertical;
  const int length = vertical ? groove.height() : groove.width();
  // Widening to qint64 keeps maximum − minimum from overflowing int at extreme ranges.
  const qint64 range = qint64(bar->maximum) - bar->minimum;
  // The handle length is length × pageStep / (range + pageStep), clamped to kSliderMinimum…length;
  // an empty range fills the bar. For example, length 400, range 900 and page 100 give 40.
  const int handleLength =
      range <= 0 ? length
                 : std::clamp(int(qint64(length) * bar->pageStep / (range + bar->pageStep)), kSliderMinimum, length);
  // Maps sliderPosition onto the free travel (length − handleLength), honouring upsideDown.
  const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handleLength,
                                            bar->upsideDown);
  // Builds a rect from an offset and size along the bar's axis, at full thickness across it.
  auto span = [&](int from, int size) {
    return vertical ? QRect(groove.x(), groove.y() + from, groove.width(), size)
                    : QRect(groove.x() + from, groove.y(), size, groove.height());
  };
  switch (subControl) {
    case SC_ScrollBarSlider: return span(start, handleLength);
    case SC_ScrollBarGroove: return groove;
    case SC_ScrollBarSubPage: return span(0, start);
    case SC_ScrollBarAddPage: return span(start + handleLength, length - start - handleLength);
    // Arrow buttons and all other sub-controls get an empty rect, so they take no space.
    default: return {};  // no arrow buttons
  }
}

// Width is the label, plus the icon and an 8-pixel gap when there is an icon, plus padding on both
// sides. Height is fixed by kind, and contentsSize is ignored.
QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                 const QWidget* widget) const {
  const Kind kind = kindOf(widget);
  if (type == CT_PushButton && kind != Kind::none && kind != Kind::icon) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const QFontMetrics metrics(labelFont(widget));
    int width = metrics.horizontalAdvance(QString(button->text).replace(QLatin1String("&&"), QLatin1String("&")));
    if (!button->icon.isNull()) width += button->iconSize.width() + 8;
    return {width + 2 * horizontalPadding(kind), heightOf(kind)};
  }
  return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

// Only the two scroll-bar metrics are changed; all others come from Fusion.
int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_ScrollBarExtent) return kScrollBarExtent;
  if (metric == PM_ScrollBarSliderMin) return kSliderMinimum;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace gui
