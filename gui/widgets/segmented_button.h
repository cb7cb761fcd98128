#pragma once
// A row of joined segments of which exactly one is selected, the selected one ticked.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;

namespace gui {

class SegmentedButton : public QWidget {
  Q_OBJECT

 public:
  struct Segment {
    QString value;
    QString label;
  };

  // `onChanged` runs with the new value whenever the user picks another segment.
  SegmentedButton(const QList<Segment>& segments, const QString& selected, std::function<void(QString)> onChanged,
                  QWidget* parent = nullptr);

 private:
  void showTicks();

  QList<Segment> _segments;
  QButtonGroup* _group;
  std::function<void(QString)> _onChanged;
};

}  // namespace gui
