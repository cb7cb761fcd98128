#include "gui/services/utf8_chunks.h"

#include <algorithm>

namespace gui {
namespace {

// How many of `bytes` come before a character that their end cuts short: a lead byte among
// the last three whose sequence runs past the end, with only continuation bytes after it.
qsizetype wholeLength(QByteArrayView bytes) {
  const qsizetype size = bytes.size();
  for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xc0) == 0x80) continue;
    const qsizetype length = byte >= 0xf8 ? 1 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

}  // namespace

QString Utf8Chunks::take(QByteArrayView chunk) {
  _held.append(chunk);
  const qsizetype whole = wholeLength(_held);
  const QString text = QString::fromUtf8(QByteArrayView(_held).first(whole));
  _held.remove(0, whole);
  return text;
}

QString Utf8Chunks::finish() {
  const QString rest = QString::fromUtf8(_held);
  _held.clear();
  return rest;
}

}  // namespace gui
