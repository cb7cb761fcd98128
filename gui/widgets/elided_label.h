#pragma once
// One line of text that is cut with "…" where it does not fit, the whole text then shown as
// its tooltip.

#include <QWidget>

namespace gui {

class ElidedLabel : public QWidget {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString& text);
  // The text as it shows in the present width.
  QString shownText() const;
  void setAlignment(Qt::Alignment alignment);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _updateTooltip();

  QString _text;
  Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace gui
