#include "receipt_number_scan.h"

#include <QRegularExpression>

std::optional<QString> receiptNumberIn(const QString& text) {
  // Till number, "-", an optional R for a refund, and the sequence number.
  static const QRegularExpression older(QStringLiteral(R"(\A[0-9]{1,3}-R?[0-9]{5,}\z)"));
  // Shop code, till ("T" live, "P" training), kind letter and the six-character slip code.
  static const QRegularExpression current(
      QStringLiteral(R"(\A[A-Z][0-9]{4,5}[TP][0-9]+([A-Z])[0-9A-HJKMNP-TV-Z]{6}\z)"));
  static const QRegularExpression spacing(QStringLiteral(R"([\s-])"));

  const QString upper = text.trimmed().toUpper();
  if (older.match(upper).hasMatch()) return upper;
  const QString compact = QString(upper).remove(spacing);
  const auto match = current.match(compact);
  if (match.hasMatch() && (match.captured(1) == u"R" || match.captured(1) == u"F")) return compact;
  return std::nullopt;
}

std::optional<QString> receiptTokenIn(const QString& text) {
  static const QRegularExpression link(QStringLiteral(R"(/r/([A-Za-z0-9_-]{8,})/?\z)"));
  const auto match = link.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}
