/*
 * SegmentedButton builds a row of checkable push buttons in a QButtonGroup, using each segment's
 * index as its button id. A button that turns checked looks up its segment by that index, moves
 * the tick icon, and hands the segment's value to onChanged. The first, middle and last buttons
 * get different values of kSegmentProperty, so the style can join their edges.
 */
#include "gui/widgets/segmented_button.h"

#include "gui/theme/app_style.h"
#include "gui/theme/icons.h"
#include "gui/theme/theme.h"
#include "gui/widgets/button.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace gui {

SegmentedButton::SegmentedButton(const QList<Segment>& segments, const QString& selected,
                                 std::function<void(QString)> onChanged, QWidget* parent)
    : QWidget(parent), _segments(segments), _group(new QButtonGroup(this)), _onChanged(std::move(onChanged)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < segments.size(); ++i) {
    auto* button = new QPushButton(this);
    setButtonLabel(button, segments[i].label);
    button->setCheckable(true);
    // Buttons are checked before the group signal is connected, so the initial selection never
    // calls onChanged. A `selected` that matches no value leaves every button unchecked.
    button->setChecked(segments[i].value == selected);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    // A single segment counts as "first", since the first check wins.
    button->setProperty(kSegmentProperty, i == 0 ? "first" : i == segments.size() - 1 ? "last" : "middle");
    button->setMinimumWidth(140);
    _group->addButton(button, i);
    row->addWidget(button);
  }
  _group->setExclusive(true);
  showTicks();
  connect(_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // A switch fires idToggled twice, once for the unchecked button and once for the checked one;
    // only the checked one acts, so onChanged runs once per change.
    if (!checked) return;
    showTicks();
    if (_onChanged) _onChanged(_segments[id].value);
  });
}

// Only the checked button gets the check glyph; every other button's icon is cleared.
void SegmentedButton::showTicks() {
  for (QAbstractButton* button : _group->buttons())
    button->setIcon(button->isChecked() ? glyphIcon(Glyph::check, Theme::scheme().onSecondaryContainer, 18) : QIcon());
}

}  // namespace gui
