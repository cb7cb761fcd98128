#pragma once
// The bar across the top of a page: an optional back arrow, an optional leading slot of
// fixed width, and the title, either after them or centred in the bar.

#include <QWidget>

#include <functional>


namespace gui {

class ElidedLabel;

class TitleBar : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QWidget* leading = nullptr;  // taken over by the bar
    int leadingWidth = 0;        // at least; more where the leading widget needs it
    bool centerTitle = false;
    std::function<void()> onBack;  // shows the back arrow when set
  };

  TitleBar(const QString& title, Options options, QWidget* parent = nullptr);

  QString title() const;
  // The title as it shows in the bar's present width.
  QString shownTitle() const;
  void setTitle(const QString& title);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ElidedLabel* _title;  // cut with "…" where the bar is too narrow, whole in its tooltip
  std::function<void()> _onBack;
};

}  // namespace gui
