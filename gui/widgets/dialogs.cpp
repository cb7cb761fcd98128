/*
 * Gives every dialog the same frame through setUpDialog: a tinted window, a 22-pixel heading and a
 * column layout. It builds three dialogs on that frame: a list of options, a text field with an
 * optional check, and a question. Each opens with open(), deletes itself when closed, and reports
 * through its answer callback from the finished signal. The value reported is whatever a click
 * stored in a shared_ptr, so Escape or closing the window gives no value.
 */
#include "gui/widgets/dialogs.h"

#include "gui/theme/theme.h"
#include "gui/widgets/button.h"
#include "gui/widgets/list_tile.h"
#include "gui/widgets/outlined_field.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace gui {

QVBoxLayout* setUpDialog(QDialog* dialog, const QString& title, const QMargins& margins) {
  dialog->setWindowTitle(title);
  QPalette tinted = dialog->palette();
  tinted.setColor(QPalette::Window, Theme::scheme().surfaceContainerHigh);
  dialog->setPalette(tinted);
  // The dialog deletes itself once closed, so callers must not keep the pointer past the answer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(margins);
  column->setSpacing(0);
  auto* heading = new QLabel(title, dialog);
  heading->setTextFormat(Qt::PlainText);
  QFont font = heading->font();
  font.setPixelSize(22);
  heading->setFont(font);
  // The heading stands 24 pixels in from the dialog's edges whatever the content's margins.
  heading->setContentsMargins(24 - margins.left(), 0, 24 - margins.right(), 0);
  column->addWidget(heading);
  column->addSpacing(16);
  return column;
}

namespace {

// A new dialog set up as setUpDialog does.
QDialog* makeDialog(QWidget* parent, const QString& title, const QMargins& margins, QVBoxLayout*& column) {
  auto* dialog = new QDialog(parent);
  column = setUpDialog(dialog, title, margins);
  return dialog;
}

}  // namespace

void showOptionsDialog(QWidget* parent, const QString& title, const QStringList& options, DialogAnswer answer) {
  QVBoxLayout* column = nullptr;
  // The options reach the dialog's edges, as their highlight does; the heading keeps its inset.
  QDialog* dialog = makeDialog(parent, title, QMargins(0, 24, 0, 16), column);
  // Shared by the row lambdas and the finished handler; it stays empty unless a row is clicked, so
  // a rejected dialog answers nullopt.
  auto chosen = std::make_shared<std::optional<QString>>();

  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (const QString& option : options) {
    auto* row = new ListTile(nullptr, option, list);
    // With the dialog as context, the connection ends with the dialog.
    QObject::connect(row, &ListTile::clicked, dialog, [dialog, chosen, option] {
      *chosen = option;
      dialog->accept();
    });
    rows->addWidget(row);
  }
  auto* scroll = new QScrollArea(dialog);
  scroll->setWidget(list);
  // The options show on the dialog's colour (setting the widget turned its filling on).
  list->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // As tall as the options, up to a height that leaves the window visible around it.
  scroll->setMinimumHeight(std::min(int(options.size()) * 40, 360));
  column->addWidget(scroll, 1);
  dialog->setMinimumWidth(320);

  // finished comes on accept and on reject alike, so answer hears every way the dialog closes.
  QObject::connect(dialog, &QDialog::finished, dialog, [chosen, answer] { answer(*chosen); });
  // open returns at once; the answer comes later through finished.
  dialog->open();
}

void showTextDialog(QWidget* parent, const TextDialogLabels& labels, DialogAnswer answer, TextCheck check) {
  QVBoxLayout* column = nullptr;
  QDialog* dialog = makeDialog(parent, labels.title, QMargins(24, 24, 24, 20), column);
  auto* field = new OutlinedField(labels.fieldLabel, labels.hint, dialog);
  field->setMinimumWidth(320);
  column->addWidget(field);
  // The problem with the text last submitted; hidden until there is one.
  auto* problem = new QLabel(dialog);
  problem->setObjectName(QStringLiteral("problem"));
  problem->setTextFormat(Qt::PlainText);
  problem->setWordWrap(true);
  QPalette warning = problem->palette();
  warning.setColor(QPalette::WindowText, Theme::scheme().error);
  problem->setPalette(warning);
  problem->setContentsMargins(16, 4, 16, 0);
  problem->hide();
  column->addWidget(problem);
  column->addSpacing(24);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  QPushButton* cancel = makeButton(labels.cancel, ButtonVariant::text, dialog);
  QPushButton* confirm = makeButton(labels.confirm, ButtonVariant::filled, dialog);
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  column->addLayout(actions);

  // Stays empty until a submit passes the check, so Cancel or Escape answers nullopt.
  auto text = std::make_shared<std::optional<QString>>();
  // Confirm and Enter in the field both come here. A failing check shows its message and leaves
  // the dialog open, and with no check any text is accepted, even empty text.
  auto submit = [dialog, field, text, problem, check] {
    if (check) {
      if (auto found = check(field->text())) {
        problem->setText(*found);
        problem->show();
        return;
      }
    }
    *text = field->text();
    dialog->accept();
  };
  QObject::connect(confirm, &QPushButton::clicked, dialog, submit);
  QObject::connect(field->lineEdit(), &QLineEdit::returnPressed, dialog, submit);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(dialog, &QDialog::finished, dialog, [text, answer] { answer(*text); });
  // The field is the dialog's focus from the start, so typing goes there as soon as it shows.
  field->lineEdit()->setFocus(Qt::OtherFocusReason);
  dialog->open();
}

void showQuestionDialog(QWidget* parent, const QString& title, const QString& text, const QString& cancel,
                        const QString& confirm, std::function<void(bool)> answer) {
  QVBoxLayout* column = nullptr;
  QDialog* dialog = makeDialog(parent, title, QMargins(24, 24, 24, 20), column);
  auto* body = new QLabel(text, dialog);
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  column->addWidget(body);
  column->addSpacing(24);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  actions->addStretch(1);
  QPushButton* no = makeButton(cancel, ButtonVariant::text, dialog);
  QPushButton* yes = makeButton(confirm, ButtonVariant::filled, dialog);
  actions->addWidget(no);
  actions->addWidget(yes);
  column->addLayout(actions);
  dialog->setMinimumWidth(360);

  QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
  // Accepted gives true; Cancel, Escape or closing the window gives false.
  QObject::connect(dialog, &QDialog::finished, dialog, [answer](int result) { answer(result == QDialog::Accepted); });
  // Focus starts on the cancelling button, not on the confirming one.
  no->setFocus(Qt::OtherFocusReason);
  dialog->open();
}

}  // namespace gui
