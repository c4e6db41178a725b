/*
 * Builds the till's text styles and turns a style into a QFont. The named styles fill in a
 * PosTextStyle; the with functions and merged work on copies, so a style passed in is never
 * altered, and font() leaves alone what the style doesn't set. Sizes are logical pixels, which a
 * QFont can only hold whole, so fractional ones travel as points and linePixels turns them back.
 * wholeWordsSize measures text through the same fonts while it looks for a size that fits.
 */
#include "keelson/theme/pos_text.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

#include "keelson/theme/pos_color.h"
#include "keelson/theme/pos_fonts.h"

namespace {
PosTextStyle interfaceStyle(double size, int weight, std::optional<double> height, std::optional<double> spacing,
                            const PosColor& colour) {
  PosTextStyle style;
  style.family = kInterfaceFamily;
  style.size = size;
  style.weight = weight;
  style.height = height;
  style.letterSpacing = spacing;
  style.color = colour.color();
  return style;
}

// A receipt is always printed-black, whatever the palette.
constexpr QRgb kReceiptInk = 0xFF0A0A0A;
}  // namespace

// Measured on the style's own font, so it follows the size. Read it after merging voided() over
// the base style, since voided() alone sets no size.
double PosTextStyle::strikeLineThickness() const {
  if (!strike) return 0;
  return QFontMetricsF(font()).lineWidth() * strikeScale;
}

QFont PosTextStyle::font() const {
  QFont result;
  if (family) {
    // The tabular face falls back to the interface face it was derived from.
    if (*family == kTabularFamily)
      result.setFamilies({kTabularFamily, kInterfaceFamily});
    else
      result.setFamilies({*family});
  }
  if (size) {
    // QFont keeps pixel sizes whole; a fractional size goes in points, at the
    // 96 logical dots per inch the screens are laid out at.
    if (std::floor(*size) == *size)
      result.setPixelSize(static_cast<int>(*size));
    else
      result.setPointSizeF(*size * 72.0 / 96.0);
  }
  if (weight) result.setWeight(static_cast<QFont::Weight>(*weight));
  if (letterSpacing) result.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  return result;
}

PosTextStyle PosTextStyle::withSize(double pixels) const {
  PosTextStyle copy = *this;
  copy.size = pixels;
  return copy;
}

PosTextStyle PosTextStyle::withWeight(int value) const {
  PosTextStyle copy = *this;
  copy.weight = value;
  return copy;
}

PosTextStyle PosTextStyle::withColor(const QColor& value) const {
  PosTextStyle copy = *this;
  copy.color = value;
  return copy;
}

PosTextStyle PosTextStyle::withLineHeight(double multiple) const {
  PosTextStyle copy = *this;
  copy.height = multiple;
  return copy;
}

PosTextStyle PosTextStyle::withLetterSpacing(double pixels) const {
  PosTextStyle copy = *this;
  copy.letterSpacing = pixels;
  return copy;
}

PosTextStyle PosTextStyle::merged(const PosTextStyle& over) const {
  PosTextStyle result = *this;
  if (over.family) result.family = over.family;
  if (over.size) result.size = over.size;
  if (over.weight) result.weight = over.weight;
  if (over.height) result.height = over.height;
  if (over.letterSpacing) result.letterSpacing = over.letterSpacing;
  if (over.color) result.color = over.color;
  // A plain bool can't say unset, so merging can switch tabular figures on but not off.
  if (over.tabularFigures) result.tabularFigures = true;
  // The scale travels with the strike; an overlay without a strike leaves both alone.
  if (over.strike) {
    result.strike = over.strike;
    result.strikeScale = over.strikeScale;
  }
  return result;
}

namespace PosText {
PosTextStyle h1() { return interfaceStyle(28, 700, 1.12, -0.7, PosColor::ink); }
PosTextStyle h2() { return interfaceStyle(20, 600, 1.25, -0.2, PosColor::ink); }
PosTextStyle h3() { return interfaceStyle(16, 600, 1.3, std::nullopt, PosColor::ink); }
PosTextStyle body() { return interfaceStyle(15, 400, 1.45, std::nullopt, PosColor::inkSoft); }
PosTextStyle muted() { return interfaceStyle(13.5, 400, 1.4, std::nullopt, PosColor::muted); }
PosTextStyle caption() { return interfaceStyle(12.5, 600, 1.1, std::nullopt, PosColor::muted); }
PosTextStyle label() { return interfaceStyle(11, 600, 1.0, 0.9, PosColor::faint); }
PosTextStyle button() { return interfaceStyle(16, 600, std::nullopt, std::nullopt, PosColor::onInk); }
PosTextStyle failure() { return interfaceStyle(15, 600, 1.45, std::nullopt, PosColor::failureInk); }
PosTextStyle total() { return mono(std::nullopt, 40, 700); }

PosTextStyle mono(std::optional<QColor> color, double size, int weight) {
  PosTextStyle style;
  style.family = kTabularFamily;
  style.size = size;
  style.weight = weight;
  style.color = color.value_or(PosColor::ink.color());
  style.tabularFigures = true;
  return style;
}

PosTextStyle receipt(double size, int weight) {
  PosTextStyle style;
  style.family = kReceiptFamily;
  style.size = size;
  style.weight = weight;
  style.color = QColor::fromRgba(kReceiptInk);
  return style;
}

PosTextStyle voided(std::optional<QColor> line) {
  PosTextStyle style;
  style.strike = line.value_or(PosColor::bad.color());
  style.strikeScale = 2.5;
  return style;
}

// The tabular flag belongs to the tabular face, so it is cleared too; size, weight and colour
// stay.
PosTextStyle weighted(const PosTextStyle& style) {
  PosTextStyle copy = style;
  copy.family = kInterfaceFamily;
  copy.tabularFigures = false;
  return copy;
}

PosTextStyle wordmark(const QColor& color, double size) {
  PosTextStyle style;
  style.family = kInterfaceFamily;
  style.size = size;
  style.weight = 700;
  style.height = 1.05;
  style.letterSpacing = -0.2;
  style.color = color;
  return style;
}

double linePixels(const QFont& font, double multiple) {
  // Fractional sizes are kept in points (see PosTextStyle::font).
  const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
  return size * multiple;
}

double wholeWordsSize(const QString& text, double size, double width, int lines, double smallest,
                      const LineWidth& measure) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  const QStringList words = text.split(space, Qt::SkipEmptyParts);
  // A pixel of slack: the text's own layout may round a line a little wider
  // than it measures here.
  const auto fits = [&](const QString& line, double at) { return measure(line, at) + 1 <= width; };
  // smallest is returned without being measured: from 16 down to 14 the loop tries 16, 15.5, 15
  // and 14.5. A size at or below smallest skips the loop. Empty text fills no lines, so the first
  // size tried is returned.
  for (double at = size; at > smallest; at -= 0.5) {
    int filled = 0;
    QString line;
    bool whole = true;
    for (const QString& word : words) {
      // One word wider than the line rules out this size, since it would have to be cut.
      if (!fits(word, at)) {
        whole = false;
        break;
      }
      const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (line.isEmpty() || fits(longer, at)) {
        line = longer;
        continue;
      }
      // Counts a line only when the next word no longer fits on it; the last line is counted after
      // the loop. With three words, two to a line, the third closes line one here and the count
      // ends at 2.
      ++filled;
      line = word;
    }
    if (!line.isEmpty()) ++filled;
    if (whole && filled <= lines) return at;
  }
  return smallest;
}

// Only the size changes between measurements, so weight and letter spacing count in the width. An
// unset size reads as 0, and then smallest is returned unless it is negative.
double wholeWordsSize(const QString& text, const PosTextStyle& style, double width, int lines, double smallest) {
  const LineWidth measure = [&style](const QString& line, double at) {
    return QFontMetricsF(style.withSize(at).font()).horizontalAdvance(line);
  };
  return wholeWordsSize(text, style.pixelSize(), width, lines, smallest, measure);
}
}  // namespace PosText

QString PosTextStyles::iconFamily() const { return kIconFamily; }
QString PosTextStyles::outlinedIconFamily() const { return kOutlinedIconFamily; }
