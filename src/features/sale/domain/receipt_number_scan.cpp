#include "features/sale/domain/receipt_number_scan.h"

#include <QRegularExpression>

namespace {

// Till number, "-", an optional R for a refund, and the sequence number.
const QRegularExpression& olderShape() {
  static const QRegularExpression shape(QStringLiteral(R"(\A([0-9]{1,3})-(R?)[0-9]{5,}\z)"));
  return shape;
}

// Shop code, till ("T" live, "P" training), kind letter and the six-character
// slip code in Crockford's Base32 (no I, L, O or U).
const QRegularExpression& currentShape() {
  static const QRegularExpression shape(
      QStringLiteral(R"(\A[A-Z][0-9]{4,5}[TP]([0-9]+)([A-Z])[0-9A-HJKMNP-TV-Z]{6}\z)"));
  return shape;
}

constexpr int kTillGroup = 1;
constexpr int kOlderRefundGroup = 2;
constexpr int kKindGroup = 2;

}  // namespace

std::optional<QString> receiptNumberIn(const QString& text) {
  const QString upper = text.trimmed().toUpper();
  if (olderShape().match(upper).hasMatch()) return upper;
  // Every kind of white space goes: a number copied from a document or a
  // message often carries no-break or thin spaces between its groups.
  QString compact = upper;
  compact.removeIf([](QChar c) { return c.isSpace() || c == u'-'; });
  const auto match = currentShape().match(compact);
  if (match.hasMatch() && (match.capturedView(kKindGroup) == u"R" || match.capturedView(kKindGroup) == u"F")) {
    return compact;
  }
  return std::nullopt;
}

std::optional<QString> receiptTokenIn(const QString& text) {
  static const QRegularExpression link(QStringLiteral(R"(/r/([A-Za-z0-9_-]{8,})/?\z)"));
  const auto match = link.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

std::optional<int> tillNumberOf(const QString& number) {
  auto match = currentShape().match(number);
  if (!match.hasMatch()) match = olderShape().match(number);
  if (!match.hasMatch()) return std::nullopt;
  bool ok = false;
  const int till = match.capturedView(kTillGroup).toInt(&ok);
  // Digits too many for a till number name no till.
  if (!ok) return std::nullopt;
  return till;
}

bool isRefundNumber(const QString& number) {
  if (const auto older = olderShape().match(number); older.hasMatch()) {
    return !older.capturedView(kOlderRefundGroup).isEmpty();
  }
  const auto current = currentShape().match(number);
  return current.hasMatch() && current.capturedView(kKindGroup) == u"F";
}
