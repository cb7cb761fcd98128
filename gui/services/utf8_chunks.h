#pragma once
// UTF-8 text that arrives in chunks cut anywhere, as a pipe gives it: a character cut by the
// end of a chunk is held until the next one completes it, so the text is the same however
// the chunks fall. (Qt's own decoder, resumed after a cut character that turns out broken,
// drops the character that follows it.) Bytes that are no UTF-8 read as U+FFFD.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace gui {

class Utf8Chunks {
 public:
  // The text of `chunk` and of what was held before it, up to a character the chunk's end cuts.
  QString take(QByteArrayView chunk);
  // What is still held, at the end of the stream (a cut character reads as U+FFFD).
  QString finish();

 private:
  QByteArray _held;
};

}  // namespace gui
