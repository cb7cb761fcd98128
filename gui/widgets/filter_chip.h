#pragma once
// A filter chip: an outlined label that shows as selected on the primary container, with an
// optional round badge holding a number at its leading side, and as wide with as without
// it. It has no check mark and no state of its own beyond what it is told to show.

#include <QAbstractButton>

#include <optional>

namespace gui {

class FilterChip : public QAbstractButton {
  Q_OBJECT

 public:
  explicit FilterChip(const QString& label, QWidget* parent = nullptr);

  QString label() const { return _label; }
  void setLabel(const QString& label);

  bool isSelected() const { return _selected; }
  void setSelected(bool selected);

  std::optional<int> badge() const { return _badge; }
  void setBadge(std::optional<int> number);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QFont labelFont() const;

  QString _label;
  bool _selected = false;
  std::optional<int> _badge;
  bool _hovered = false;
};

}  // namespace gui
