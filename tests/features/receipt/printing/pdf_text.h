// Reads the text layer of a PDF the till wrote, for tests: inflates its
// streams, learns each font's glyph-to-character map from its ToUnicode
// table, and turns the glyphs shown between BT and ET back into characters,
// one text object per entry, in drawing order. Enough of PDF for what Qt's
// writer produces, no more.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <zlib.h>

namespace pdf_text_detail {

// Unpacks in pieces of 16 KiB until zlib reports the end or an error. Cut or damaged data is not
// reported: the caller gets whatever came out before it.
inline QByteArray inflate(const QByteArray& deflated) {
  QByteArray out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  // zlib declares its input pointer without const but only reads from it, so the caller's bytes
  // stay as they are.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  char chunk[16384];
  int result = Z_OK;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    // The leading :: picks zlib's function; without it the name would mean this one.
    result = ::inflate(&stream, Z_NO_FLUSH);
    // avail_out is the room left over, so the difference is what this round wrote; the last piece
    // is usually not full.
    out.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
  } while (result == Z_OK);
  inflateEnd(&stream);
  return out;
}

struct PdfObject {
  QString dictionary;  // the object's text before any stream
  QByteArray stream;   // inflated where it was deflated
};

// By object number, which is the order Qt writes pages in.
inline QMap<int, PdfObject> objects(const QByteArray& pdf) {
  QMap<int, PdfObject> found;
  static const QRegularExpression start(QStringLiteral("(\\d+) 0 obj"));
  // Latin-1 turns each byte into one character, so a position found in the text is the same
  // position in the bytes, which the cut of the stream below depends on.
  const QString text = QString::fromLatin1(pdf);
  auto it = start.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    const qsizetype from = m.capturedEnd();
    const qsizetype end = text.indexOf(QStringLiteral("endobj"), from);
    if (end < 0) break;
    PdfObject object;
    const qsizetype streamAt = text.indexOf(QStringLiteral("stream"), from);
    // A "stream" found past this object's endobj belongs to a later object.
    if (streamAt >= 0 && streamAt < end) {
      object.dictionary = text.mid(from, streamAt - from);
      // Steps over the six letters of "stream" and then the line end, so that inflating starts on
      // the first byte of data.
      qsizetype body = streamAt + 6;
      if (text.mid(body, 2) == QStringLiteral("\r\n"))
        body += 2;
      else if (text.at(body) == u'\n')
        body += 1;
      const qsizetype bodyEnd = text.indexOf(QStringLiteral("endstream"), body);
      const QByteArray raw = pdf.mid(body, bodyEnd - body);
      object.stream = object.dictionary.contains(QStringLiteral("/FlateDecode")) ? inflate(raw) : raw;
    } else {
      object.dictionary = text.mid(from, end - from);
    }
    // A number met again replaces the earlier object.
    found.insert(m.captured(1).toInt(), object);
  }
  return found;
}

// Four hex digits make one UTF-16 unit, so "00660069" gives "fi". One to three digits left at the
// end are dropped.
inline QString unicodeOf(const QString& hex) {
  QString text;
  for (qsizetype i = 0; i + 3 < hex.size(); i += 4) text.append(QChar(hex.mid(i, 4).toUShort(nullptr, 16)));
  return text;
}

// Glyph id to characters, from a ToUnicode table.
inline QHash<uint, QString> glyphMap(const QString& cmap) {
  QHash<uint, QString> glyphs;
  static const QRegularExpression range(
      QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
  static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
  static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
  // The piece before the first "beginbfrange" holds no ranges, hence mid(1); each other piece is
  // cut at its "endbfrange".
  for (const QString& section : cmap.split(QStringLiteral("beginbfrange")).mid(1)) {
    auto it = range.globalMatch(section.section(QStringLiteral("endbfrange"), 0, 0));
    while (it.hasNext()) {
      const auto m = it.next();
      const uint from = m.captured(1).toUInt(nullptr, 16);
      const uint to = m.captured(2).toUInt(nullptr, 16);
      // A third value in angle brackets is the text of the first glyph, and the last unit counts
      // up from there: <0003> <0005> <0041> maps 3 to A, 4 to B and 5 to C.
      if (!m.captured(3).isEmpty()) {
        const QString first = unicodeOf(m.captured(3));
        for (uint glyph = from; glyph <= to && !first.isEmpty(); ++glyph) {
          QString mapped = first;
          mapped[mapped.size() - 1] = QChar(static_cast<char16_t>(mapped.back().unicode() + (glyph - from)));
          glyphs.insert(glyph, mapped);
        }
      } else {
        auto each = hex.globalMatch(m.captured(4));
        // The bracketed form lists one text per glyph; a list shorter than the range leaves the
        // remaining glyphs unmapped.
        for (uint glyph = from; glyph <= to && each.hasNext(); ++glyph) {
          glyphs.insert(glyph, unicodeOf(each.next().captured(1)));
        }
      }
    }
  }
  // Single mappings are read second, so they win over a range that names the same glyph.
  for (const QString& section : cmap.split(QStringLiteral("beginbfchar")).mid(1)) {
    auto it = single.globalMatch(section.section(QStringLiteral("endbfchar"), 0, 0));
    while (it.hasNext()) {
      const auto m = it.next();
      glyphs.insert(m.captured(1).toUInt(nullptr, 16), unicodeOf(m.captured(2)));
    }
  }
  return glyphs;
}

}  // namespace pdf_text_detail

// The text of each BT … ET object of the PDF, glyphs mapped back to characters.
inline QStringList pdfTextObjects(const QByteArray& pdf) {
  using namespace pdf_text_detail;
  const QMap<int, PdfObject> all = objects(pdf);
  // Font object to its glyph map, then resource name ("F7") to that map.
  QHash<int, QHash<uint, QString>> fontGlyphs;
  static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode (\\d+) 0 R"));
  for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
    const auto m = toUnicode.match(it->dictionary);
    if (m.hasMatch()) {
      // The number in the font's dictionary leads to the object whose stream is the table. A
      // missing object gives an empty map.
      fontGlyphs.insert(it.key(), glyphMap(QString::fromLatin1(all.value(m.captured(1).toInt()).stream)));
    }
  }
  QHash<QString, QHash<uint, QString>> byName;
  static const QRegularExpression named(QStringLiteral("/(F\\d+) (\\d+) 0 R"));
  for (const PdfObject& object : all) {
    auto it = named.globalMatch(object.dictionary);
    while (it.hasNext()) {
      const auto m = it.next();
      // Needs the font maps finished by the loop above. Names are pooled over the whole document,
      // so one name has to mean the same font on each page.
      byName.insert(m.captured(1), fontGlyphs.value(m.captured(2).toInt()));
    }
  }
  QStringList texts;
  // Either capture tells what was met: the first a change of font, the second a string of glyphs,
  // neither a BT or ET.
  static const QRegularExpression token(
      QStringLiteral("/(F\\d+)\\s+[-0-9.]+\\s+Tf|<([0-9A-Fa-f]*)>\\s*Tj|\\bBT\\b|\\bET\\b"));
  for (const PdfObject& object : all) {
    if (!object.stream.contains("BT")) continue;
    QHash<uint, QString> font;
    QString text;
    auto it = token.globalMatch(QString::fromLatin1(object.stream));
    while (it.hasNext()) {
      const auto m = it.next();
      const QString whole = m.captured(0);
      if (whole == QStringLiteral("BT")) {
        text.clear();
      } else if (whole == QStringLiteral("ET")) {
        // Text objects whose glyphs gave no characters are left out, so entries do not count BT
        // and ET pairs.
        if (!text.isEmpty()) texts.append(text);
      } else if (!m.captured(1).isEmpty()) {
        // Stays in force until the next Tf: BT clears the text but not the font.
        font = byName.value(m.captured(1));
      } else {
        const QString hex = m.captured(2);
        // Each glyph is four hex digits; with the A, B, C range above, <00030004> reads "AB". A
        // glyph without a mapping adds nothing.
        for (qsizetype i = 0; i + 3 < hex.size(); i += 4) text += font.value(hex.mid(i, 4).toUInt(nullptr, 16));
      }
    }
  }
  return texts;
}
