#pragma once
// A dense list entry: a leading icon and a one-line title, pressable as a whole, drawn on the
// primary-container colour while selected.

#include <QAbstractButton>

class QHBoxLayout;
class QLabel;
class QPainter;

namespace gui {

// What the background of a list entry shows.
struct ListEntryState {
  bool selected = false;  // on the primary-container colour
  bool hovered = false;
  bool pressed = false;
  bool focused = false;  // a ring where the keyboard stands
};

// The rounded background of a list entry in `row`, shared by the entries that are widgets
// and those that a list view paints.
void paintListEntry(QPainter& painter, const QRect& row, const ListEntryState& state);

class ListTile : public QAbstractButton {
  Q_OBJECT

 public:
  // `leading` may be null for an entry of text alone.
  ListTile(QWidget* leading, const QString& title, QWidget* parent = nullptr);

  QString title() const;
  QWidget* leading() const { return _leading; }
  // Replaces the leading widget; the old one goes once the current event is handled, since
  // a press on this very entry may be what asked for the change.
  void setLeading(QWidget* leading);

  bool isSelected() const { return _selected; }
  void setSelected(bool selected);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void applyTitleColor();

  QHBoxLayout* _row;
  QWidget* _slot;  // fixed width, so that titles line up whatever their icon
  QWidget* _leading;
  QLabel* _title;
  bool _selected = false;
  bool _hovered = false;
};

}  // namespace gui
