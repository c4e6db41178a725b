// The rules of the reason chips (refund, void and wastage reasons, support
// topics, staff roles): tapping the chosen chip clears the choice, the grid's
// chips share its width equally, and the scrolling row knows which way it can
// still move.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The new choice after a tap on `tapped`: none when it was the chosen one.
QVariant reasonChipChoice(const QVariant& selected, const QVariant& tapped);
// Each chip's width in a grid of `columns` 12 px apart; an unbounded width
// (none, or not a number) counts as 200 per column.
int reasonGridChipWidth(std::optional<double> width, int columns);
// Where the row's ends fade: the fraction of its width solid from each end.
double reasonRowFade(double stripWidth);
bool reasonRowCanScrollLeft(double offset);
bool reasonRowCanScrollRight(double offset, double maxOffset);
// The row's scroll target after an arrow tap, 230 px back or on.
double reasonRowScrollTarget(double offset, double maxOffset, bool forward);

// A grid chip's words wrap between words only. So that no word has to be
// broken, the words shrink until the longest fits `width`, down to a smallest
// legible size; a word still too wide at that size is cut with "…". Words
// beyond the chip's two lines are left out after a whole word, with "…".
// A `width` of 0 or less leaves the label as it is.
struct ReasonChipWords {
  QString text;
  double size = 0;
};
ReasonChipWords reasonChipWords(const QString& label, const QFont& font, double width);

class ReasonChips : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QVariant choice(const QVariant& selected, const QVariant& tapped) const {
    return reasonChipChoice(selected, tapped);
  }
  Q_INVOKABLE bool canChoose(const QVariant& value, const QVariantList& disabled) const {
    return !disabled.contains(value);
  }
  // `width` 0 or below counts as unbounded.
  Q_INVOKABLE int gridChipWidth(double width, int columns) const {
    return reasonGridChipWidth(width > 0 ? std::optional(width) : std::nullopt, columns);
  }
  Q_INVOKABLE double fade(double stripWidth) const { return reasonRowFade(stripWidth); }
  Q_INVOKABLE bool canScrollLeft(double offset) const { return reasonRowCanScrollLeft(offset); }
  Q_INVOKABLE bool canScrollRight(double offset, double maxOffset) const {
    return reasonRowCanScrollRight(offset, maxOffset);
  }
  Q_INVOKABLE double scrollTarget(double offset, double maxOffset, bool forward) const {
    return reasonRowScrollTarget(offset, maxOffset, forward);
  }
  // {text, size}: the words as shown and their size.
  Q_INVOKABLE QVariantMap words(const QString& label, const QFont& font, double width) const {
    const ReasonChipWords words = reasonChipWords(label, font, width);
    return {{QStringLiteral("text"), words.text}, {QStringLiteral("size"), words.size}};
  }
};
