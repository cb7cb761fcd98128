#include "gui/services/output_links.h"

#include "qel/error.h"
#include "qel/shell/shell_words.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace gui {
namespace {

// Closing brackets are part of an address only where the address opened them too, as in
// `…/wiki/Name_(disambiguation)`; otherwise they close the text around it.
int balancedEnd(QStringView text, int from, int to) {
  while (to > from) {
    const QChar last = text[to - 1];
    if (QStringView(u".,;:!?").contains(last)) {
      --to;
      continue;
    }
    const QChar open = last == u')' ? u'(' : last == u']' ? u'[' : QChar();
    if (open.isNull()) break;
    const QStringView body = text.sliced(from, to - from);
    if (body.count(open) >= body.count(last)) break;
    --to;
  }
  return to;
}

void addUrls(QStringView text, QList<OutputLink>& links) {
  // The scheme starts a word; the address ends at a blank, a quote or an angle bracket.
  static const QRegularExpression url(QStringLiteral(R"((?<![\w+.-])https?://[\w\-]([^\s"'`<>{}\\^|]*))"),
                                      QRegularExpression::CaseInsensitiveOption);
  for (auto it = url.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const int from = int(m.capturedStart());
    const int to = balancedEnd(text, from, int(m.capturedEnd()));
    links.append({OutputLink::Kind::url, from, to, text.sliced(from, to - from).toString()});
  }
}

void addFiles(QStringView text, const QString& folder, const FileTest& isFile, QList<OutputLink>& links) {
  // A path is a word of path characters holding something besides digits (so that a time
  // such as 12:30:45 is none), not right after a colon (so that another scheme's address,
  // file:///etc/passwd:1, is none); the numbers count from 1 as compilers write them, without
  // a leading zero (so that a link's text always ends in the place it opens), and end at
  // anything but a digit or a letter.
  static const QRegularExpression place(QStringLiteral(
      R"((?<![\w.~/+@:-])([\w.~/+@-]*[A-Za-z_.~/][\w.~/+@-]*):([1-9][0-9]{0,8})(?::([1-9][0-9]{0,8}))?(?![\w]))"));
  const qsizetype urlsEnd = links.size();
  for (auto it = place.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const int from = int(m.capturedStart());
    const int to = int(m.capturedEnd());
    const bool insideUrl = std::any_of(links.begin(), links.begin() + urlsEnd,
                                       [&](const OutputLink& u) { return from < u.to && to > u.from; });
    if (insideUrl) continue;
    const QString written = m.captured(1);
    if (!QDir::isAbsolutePath(written) && folder.isEmpty()) continue;
    const QString path =
        QDir::cleanPath(QDir::isAbsolutePath(written) ? written : folder + QLatin1Char('/') + written);
    if (!isFile(path)) continue;
    links.append({OutputLink::Kind::file, from, to, path, m.capturedView(2).toInt(), m.capturedView(3).toInt()});
  }
}

}  // namespace

bool isExistingFile(const QString& path) { return QFileInfo(path).isFile(); }

QList<OutputLink> findOutputLinks(QStringView text, const QString& folder, const FileTest& isFile) {
  QList<OutputLink> links;
  if (text.size() > kLongestLine) return links;
  addUrls(text, links);
  addFiles(text, folder, isFile, links);
  std::sort(links.begin(), links.end(), [](const OutputLink& a, const OutputLink& b) { return a.from < b.from; });
  return links;
}

QStringList editorArguments(const QString& command, const OutputLink& link) {
  QStringList words;
  for (const std::string& word : qel::posix_split(command.toStdString())) words.append(QString::fromStdString(word));
  if (words.isEmpty()) throw qel::Error("The editor command is empty");
  bool named = false;
  for (QString& word : words) {
    named = named || word.contains(QLatin1String("{file}"));
    // One pass over the word, so that a file name holding "{line}" stays as it is.
    static const QRegularExpression field(QStringLiteral("\\{(file|line|col)\\}"));
    QString filled;
    qsizetype at = 0;
    for (auto it = field.globalMatch(word); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      filled += word.mid(at, m.capturedStart() - at);
      const QStringView name = m.capturedView(1);
      filled += name == u"file" ? link.target
                : name == u"line" ? QString::number(link.line)
                                  : QString::number(std::max(link.column, 1));
      at = m.capturedEnd();
    }
    word = filled + word.mid(at);
  }
  if (!named) words.append(link.target);
  return words;
}

}  // namespace gui
