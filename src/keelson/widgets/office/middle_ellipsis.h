// One-line texts that, when too wide, are shortened in the middle so both their
// beginning and their end stay readable ("Semi-…pints"). Characters are
// counted as a reader sees them, so an accented letter or an emoji is never cut.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>
#include <QString>

inline constexpr QChar kEllipsis = QChar(0x2026);

// The text shortened to keep `n` characters: the first (n + 1) ÷ 2 (trailing
// space removed), "…", and the last n ÷ 2 (leading space removed). The text
// itself when it has no more than n characters.
QString middleEllipsisCut(const QString& text, int n);
// The whole text when it fits `width` on one line in `font`, else the cut that
// keeps the most characters and still fits. A width below 0 means unbounded.
QString middleEllipsisFit(const QString& text, const QFont& font, double width);

class MiddleEllipsis : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString cut(const QString& text, int n) const { return middleEllipsisCut(text, n); }
  Q_INVOKABLE QString fit(const QString& text, const QFont& font, double width) const {
    return middleEllipsisFit(text, font, width);
  }
};
