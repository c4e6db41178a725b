#include "features/customer_display/presentation/deal_tones.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "keelson/theme/key_colours.h"

namespace {
// Below this relative luminance a background counts as dark. It sits under
// the ink's own switch to white, so mid-tones keep the deeper accents.
constexpr double kDarkBackground = 0.35;
constexpr double kLeastContrast = 2.5;

QColor readableOr(const QColor& candidate, const QColor& background, const QColor& ink) {
  return contrastRatio(candidate, background) < kLeastContrast ? ink : candidate;
}

// How many lines `text` fills at `size`, broken only between words and at its
// own line breaks; none when a word alone is wider than `width`.
std::optional<int> linesFilled(const QString& text, double size, double width, const PosText::LineWidth& measure) {
  static const QRegularExpression space(QStringLiteral("[ \\t]+"));
  // A pixel of slack: the text's own layout may round a line a little wider
  // than it measures here.
  const auto fits = [&](const QString& line) { return measure(line, size) + 1 <= width; };
  int filled = 0;
  for (const QString& paragraph : text.split(u'\n')) {
    QString line;
    for (const QString& word : paragraph.split(space, Qt::SkipEmptyParts)) {
      if (!fits(word)) return std::nullopt;
      const QString longer = line.isEmpty() ? word : line + u' ' + word;
      if (line.isEmpty() || fits(longer)) {
        line = longer;
        continue;
      }
      ++filled;
      line = word;
    }
    // An empty paragraph still takes its line.
    ++filled;
  }
  return filled;
}
}  // namespace

DealTones DealTones::on(const QColor& background) {
  DealTones tones;
  tones.ink = textOn(background);
  tones.soft = tones.ink;
  tones.soft.setAlphaF(0.65f);
  const bool dark = relativeLuminance(background) < kDarkBackground;
  tones.red = readableOr(dark ? QColor(0xFF5A66) : QColor(0xE11D2E), background, tones.ink);
  tones.green = readableOr(dark ? QColor(0x4ADE80) : QColor(0x16A34A), background, tones.ink);
  tones.gold = readableOr(dark ? QColor(0xFFD84D) : QColor(0xB88700), background, tones.ink);
  return tones;
}

bool dealIsNarrow(double width, double height) {
  if (!(height > 0) || !std::isfinite(height)) return false;
  return width / height < 0.9;
}

double shrinkToFit(double width, double height, double roomWidth, double roomHeight) {
  double factor = 1;
  if (width > 0) factor = std::min(factor, std::max(0.0, roomWidth) / width);
  if (height > 0) factor = std::min(factor, std::max(0.0, roomHeight) / height);
  return factor;
}

double fitTextSize(const QString& text, const PosTextStyle& style, double width, int lines, double smallest,
                   const PosText::LineWidth& measure) {
  const double start = style.size.value_or(14);
  if (!(width > 0) || !std::isfinite(width)) return start;
  double size = start;
  for (; size > smallest; size -= 0.5) {
    const std::optional<int> filled = linesFilled(text, size, width, measure);
    if (filled && *filled <= std::max(1, lines)) break;
  }
  return std::max(size, smallest);
}

double fitTextSize(const QString& text, const PosTextStyle& style, double width, int lines, double smallest) {
  const PosText::LineWidth measure = [&style](const QString& line, double at) {
    return QFontMetricsF(style.withSize(at).font()).horizontalAdvance(line);
  };
  return fitTextSize(text, style, width, lines, smallest, measure);
}
