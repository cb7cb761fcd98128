#include "gui/widgets/title_bar.h"

#include "gui/theme/theme.h"
#include "gui/widgets/button.h"
#include "gui/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace gui {

TitleBar::TitleBar(const QString& title, Options options, QWidget* parent)
    : QWidget(parent), _title(new ElidedLabel(title, this)), _onBack(std::move(options.onBack)) {
  setFixedHeight(56);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(_onBack ? 8 : 16, 0, 16, 0);
  row->setSpacing(8);
  if (_onBack) {
    QToolButton* back = makeIconButton(Glyph::back, 22, 40, tr("Back"), this, Theme::scheme().onSurface);
    back->setObjectName(QStringLiteral("back"));
    connect(back, &QToolButton::clicked, this, [this] { _onBack(); });
    row->addWidget(back);
  }
  // The slot is as wide as asked, or as its content needs where that is more.
  int leadingWidth = 0;
  if (options.leading) {
    options.leading->setParent(this);
    leadingWidth = std::max(options.leadingWidth, options.leading->sizeHint().width());
    options.leading->setFixedWidth(leadingWidth);
    row->addWidget(options.leading);
  }
  QFont font = _title->font();
  font.setPixelSize(20);
  _title->setFont(font);
  _title->setAlignment(options.centerTitle ? Qt::AlignCenter : Qt::AlignVCenter | Qt::AlignLeft);
  row->addWidget(_title, 1);
  // A slot as wide as the leading one keeps a centred title in the bar's middle.
  if (options.centerTitle && leadingWidth > 0) row->addSpacing(leadingWidth);
}

QString TitleBar::title() const { return _title->text(); }

QString TitleBar::shownTitle() const { return _title->shownText(); }

void TitleBar::setTitle(const QString& title) { _title->setText(title); }

void TitleBar::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::scheme().surface); }

}  // namespace gui
