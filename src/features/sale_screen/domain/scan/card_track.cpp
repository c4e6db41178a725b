#include "features/sale_screen/domain/scan/card_track.h"

#include <QRegularExpression>

bool carriesCardTrack(const QString& text) {
  // Track 1: format code B after the start mark, the name after a caret.
  static const QRegularExpression track1(QStringLiteral("%[Bb][^\\^]*\\^"));
  // Track 2: the card number between the start mark and the separator.
  static const QRegularExpression track2(QStringLiteral(";\\d{1,19}="));
  // Track 2 read without its start mark: card number, separator, expiry.
  static const QRegularExpression bareTrack2(QStringLiteral("(^|\\D)\\d{12,19}=\\d{4}"));
  bool digitsOnly = !text.isEmpty();
  for (const QChar c : text) {
    if (!c.isDigit() && !c.isSpace()) {
      digitsOnly = false;
      break;
    }
  }
  if (digitsOnly) return false;
  return track1.match(text).hasMatch() || track2.match(text).hasMatch() || bareTrack2.match(text).hasMatch();
}

bool beginsLikeCardTrack(const QString& text) {
  const QString start = text.trimmed();
  if (start.size() < 2) return false;
  if (start.at(0) == QLatin1Char('%')) return start.at(1) == QLatin1Char('B') || start.at(1) == QLatin1Char('b');
  return start.at(0) == QLatin1Char(';') && start.at(1).isDigit();
}
