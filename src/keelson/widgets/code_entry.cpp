/*
 * Filters typed or pasted text down to a short digit code and tells listeners when it changes or
 * becomes complete.
 */
#include "keelson/widgets/code_entry.h"

#include <algorithm>

QString loginCodeText(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    if (digits.size() == kCodeLength) break;
  }
  return digits;
}

double codeBoxSide(double availableWidth) {
  // A width of 320 leaves 270 after the gaps, so 45 a box; 400 would give 58.3 and is held at 52.
  return std::min((availableWidth - (kCodeLength - 1) * 10.0) / kCodeLength, 52.0);
}

void CodeEntry::setText(const QString& text) {
  const QString kept = loginCodeText(text);
  if (kept == _text) return;
  _text = kept;
  emit textChanged();
}

int CodeEntry::current() const { return std::min<int>(_text.size(), kCodeLength - 1); }

QString CodeEntry::edit(const QString& typed) {
  const QString kept = loginCodeText(typed);
  // Compared after filtering, so a letter or a seventh digit changes nothing and does not complete
  // the code again.
  if (kept == _text) return _text;
  _text = kept;
  emit textChanged();
  if (_text.size() == kCodeLength) emit completed(_text);
  return _text;
}
