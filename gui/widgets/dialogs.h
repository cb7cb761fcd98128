#pragma once
// The small dialogs of the home screen, all opened without blocking: a list of options to
// pick one from, a text field to fill in, and a question to confirm. Each answers once, with
// nothing (or no) when the user cancels or closes it.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QMargins;
class QVBoxLayout;
class QWidget;

namespace gui {

using DialogAnswer = std::function<void(std::optional<QString>)>;

// Makes `dialog` one of ours: deleted once closed, its title as a heading, `margins` around
// its content. Answers the column the content goes into.
QVBoxLayout* setUpDialog(QDialog* dialog, const QString& title, const QMargins& margins);

// A titled list of `options`; choosing one closes the dialog with it.
void showOptionsDialog(QWidget* parent, const QString& title, const QStringList& options, DialogAnswer answer);

struct TextDialogLabels {
  QString title;
  QString fieldLabel;
  QString hint;
  QString cancel;
  QString confirm;
};

// What is wrong with a text typed into the field, or nothing where it may be taken.
using TextCheck = std::function<std::optional<QString>(const QString&)>;

// A titled text field that has the focus at once. Confirming, or Enter in the field, closes
// the dialog with the text as typed (possibly empty). Where `check` finds a problem with
// the text, the dialog stays open and shows it below the field instead.
void showTextDialog(QWidget* parent, const TextDialogLabels& labels, DialogAnswer answer, TextCheck check = {});

// A titled question: `text` and the two buttons. Confirming answers true; Cancel, Esc and
// closing answer false. The focus starts on Cancel: a key pressed in haste confirms nothing.
void showQuestionDialog(QWidget* parent, const QString& title, const QString& text, const QString& cancel,
                        const QString& confirm, std::function<void(bool)> answer);

}  // namespace gui
