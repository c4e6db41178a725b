/*
 * Edits a reference one keypad key at a time and strips other text down to its digits, both within
 * one length limit.
 */
#include "features/shift/domain/keyed_reference.h"

namespace {
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

QString keyReference(const QString& text, const QString& key) {
  if (key == QLatin1String("del")) return text.chopped(text.isEmpty() ? 0 : 1);
  if (key == QLatin1String("clear")) return {};
  if (key.size() == 1 && isDigit(key.front()) && text.size() < kMostReferenceLength) return text + key;
  return text;
}

QString canNumberFrom(const QString& text) {
  QString kept = text;
  // Strips before cutting, so dropped characters use up none of the length.
  kept.removeIf([](QChar c) { return !isDigit(c); });
  kept.truncate(kMostReferenceLength);
  return kept;
}
