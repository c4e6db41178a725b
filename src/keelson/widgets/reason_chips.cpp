#include "keelson/widgets/reason_chips.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "keelson/theme/pos_text.h"

namespace {
constexpr double kGap = 12;
constexpr double kUnboundedColumn = 200;
constexpr double kFadeLength = 28;
constexpr double kArrowStep = 230;
// Within this of an end, the row counts as at that end.
constexpr double kEndSlack = 1;
// Chip words never shrink below this.
constexpr double kSmallestWords = 13;
// A grid chip shows at most this many lines of words.
constexpr int kChipLines = 2;

QFont atSize(QFont font, double size) {
  // Whole sizes in pixels, fractional ones in points, as the text styles do.
  if (std::floor(size) == size)
    font.setPixelSize(static_cast<int>(size));
  else
    font.setPointSizeF(size * 72.0 / 96.0);
  return font;
}
}  // namespace

QVariant reasonChipChoice(const QVariant& selected, const QVariant& tapped) {
  if (selected.isValid() && !selected.isNull() && selected == tapped) return {};
  return tapped;
}

int reasonGridChipWidth(std::optional<double> width, int columns) {
  const int count = std::max(1, columns);
  const double room = width && std::isfinite(*width) ? *width : count * kUnboundedColumn;
  return static_cast<int>(std::floor((room - (count - 1) * kGap) / count));
}

double reasonRowFade(double stripWidth) {
  if (stripWidth <= 0) return 0;
  return std::clamp(kFadeLength / stripWidth, 0.0, 0.5);
}

bool reasonRowCanScrollLeft(double offset) { return offset > kEndSlack; }

bool reasonRowCanScrollRight(double offset, double maxOffset) { return offset < maxOffset - kEndSlack; }

double reasonRowScrollTarget(double offset, double maxOffset, bool forward) {
  return std::clamp(offset + (forward ? kArrowStep : -kArrowStep), 0.0, std::max(0.0, maxOffset));
}

namespace {
// The words as the text engine wraps them between words in `width`.
QStringList wrapped(const QString& text, const QFont& font, double width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return lines;
}
}  // namespace

ReasonChipWords reasonChipWords(const QString& label, const QFont& font, double width) {
  const double size = PosText::linePixels(font, 1);
  if (width <= 0 || size <= 0) return {label, size};
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  QStringList words = label.split(spaces, Qt::SkipEmptyParts);
  double widest = 0;
  for (const QString& word : words) widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(word));

  ReasonChipWords result{words.join(QLatin1Char(' ')), size};
  QFont shown = font;
  if (widest > width) {
    // Advances grow about in step with the size; hinting may round them up,
    // so step down from the estimate until the widest word fits.
    result.size = std::max(kSmallestWords, std::floor(size * width / widest * 2) / 2);
    auto widestAt = [&](double candidate) {
      const QFontMetricsF metrics(atSize(font, candidate));
      double most = 0;
      for (const QString& word : words) most = std::max(most, metrics.horizontalAdvance(word));
      return most;
    };
    while (result.size > kSmallestWords && widestAt(result.size) > width) result.size -= 0.5;
    shown = atSize(font, result.size);
    const QFontMetricsF metrics(shown);
    for (QString& word : words)
      if (metrics.horizontalAdvance(word) > width) word = metrics.elidedText(word, Qt::ElideRight, width);
    result.text = words.join(QLatin1Char(' '));
  }

  // Words beyond the chip's lines are left out at a word's end, with "…".
  const QStringList lines = wrapped(result.text, shown, width);
  if (lines.size() <= kChipLines) return result;
  const QFontMetricsF metrics(shown);
  const QString ellipsis(QChar(0x2026));
  QStringList last = lines.at(kChipLines - 1).split(QLatin1Char(' '));
  while (last.size() > 1 && metrics.horizontalAdvance(last.join(QLatin1Char(' ')) + ellipsis) > width)
    last.removeLast();
  QString end = last.join(QLatin1Char(' '));
  if (metrics.horizontalAdvance(end + ellipsis) > width)
    end = metrics.elidedText(end + ellipsis, Qt::ElideRight, width);
  else
    end += ellipsis;
  result.text = (lines.mid(0, kChipLines - 1) + QStringList{end}).join(QLatin1Char(' '));
  return result;
}
