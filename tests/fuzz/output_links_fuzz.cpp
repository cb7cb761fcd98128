// The console's link finder over any line of output: links lie inside the line, in order and
// apart; an address is its own text and starts with its scheme; a file link's text ends in
// its line (and column) number; and the editor's argument vector holds the file as exactly one
// word whatever its name.

#include "gui/services/output_links.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Every path exists, so that the file links are all found.
  const QList<gui::OutputLink> links = gui::findOutputLinks(line, QStringLiteral("/project"), [](const QString&) {
    return true;
  });
  int end = 0;
  for (const gui::OutputLink& link : links) {
    fuzz::require(link.from >= end && link.from < link.to && link.to <= line.size(), "a link out of place");
    end = link.to;
    const QString text = line.mid(link.from, link.to - link.from);
    if (link.kind == gui::OutputLink::Kind::url) {
      fuzz::require(text == link.target, "an address that is not its own text");
      fuzz::require(text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                        text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive),
                    "an address of another scheme");
      fuzz::require(!text.contains(u' ') && !text.contains(u'"') && !text.contains(u'\''),
                    "an address that takes in a blank or a quote");
      continue;
    }
    fuzz::require(link.line >= 1, "a file link without a line");
    const QString place = QString::number(link.line) + (link.column ? u':' + QString::number(link.column) : QString());
    fuzz::require(text.endsWith(u':' + place), "a file link's text does not end in its place");
    fuzz::require(link.target.startsWith(u'/'), "a file link that is not absolute");
    const QStringList words = gui::editorArguments(QStringLiteral("editor --goto {file}:{line}:{col}"), link);
    fuzz::require(words.size() == 3 && words[0] == u"editor" && words[1] == u"--goto" &&
                      words[2].startsWith(link.target + u':'),
                  "the editor's arguments do not hold the file as one word");
  }
  return 0;
}
