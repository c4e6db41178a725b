// The texts behind the journal hash and the sale and refund digests. The tag
// on the first line tells the kind and version of a text apart, so a sale
// digest can never equal a journal hash built from the same words.
#include "keelson/security/journal_hash.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>

namespace {

// Fixed for good: changing one breaks every chain already written.
const QString journalTagV1 = QStringLiteral("till.journal.v1.0");
const QString journalTagV2 = QStringLiteral("till.journal.v2.0");
const QString saleTag = QStringLiteral("till.sale.v1.0");
const QString refundTag = QStringLiteral("till.refund.v1.0");

QString hashLines(const QStringList& lines) {
  return QString::fromLatin1(QCryptographicHash::hash(lines.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString number(qint64 value) { return QString::number(value); }

// A UTF-16 code unit moved so that code units compare in code-point order:
// the surrogates (U+D800 to U+DFFF, the halves of a character beyond U+FFFF)
// go above U+E000 to U+FFFF, which move down into their place.
char16_t inCodePointOrder(QChar unit) {
  const char16_t code = unit.unicode();
  if (code >= 0xE000) return code - 0x800;
  if (code >= 0xD800) return code + 0x2000;
  return code;
}

// Ids compare by their characters' code points, as the cloud's digest does;
// plain UTF-16 order would put an emoji before a character from U+E000 up.
bool codePointLess(QStringView a, QStringView b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](QChar x, QChar y) { return inCodePointOrder(x) < inCodePointOrder(y); });
}

// Sorted copies by id, so the caller's order never matters.
template <typename Row>
QList<Row> byId(QList<Row> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return codePointLess(a.id, b.id); });
  return rows;
}

}  // namespace

QString journalHash(const JournalHashFields& row) {
  const qint64 millis = std::chrono::duration_cast<std::chrono::milliseconds>(row.at.time_since_epoch()).count();
  QStringList lines{
      row.contentHash ? journalTagV2 : journalTagV1,
      row.tillId,
      number(row.seq),
      row.kind,
      row.recordId,
      row.shiftId.value_or(QString()),
      row.staffId.value_or(QString()),
      row.approvedBy.value_or(QString()),
      row.amountPence ? number(*row.amountPence) : QString(),
      number(millis),
  };
  if (row.contentHash) lines << *row.contentHash;
  lines << row.previousHash;
  return hashLines(lines);
}

QString saleDigest(const SaleDigestFields& sale) {
  QStringList lines{saleTag, QStringList{QStringLiteral("sale"), sale.saleId, number(sale.subtotalPence),
                                         number(sale.discountPence), number(sale.vatPence), number(sale.totalPence)}
                                 .join(u' ')};
  for (const SaleDigestLine& line : byId(sale.lines)) {
    lines << QStringList{QStringLiteral("line"),
                         line.id,
                         line.productId,
                         number(line.quantity),
                         number(line.unitPricePence),
                         number(line.vatRate),
                         number(line.discountPence),
                         number(line.totalPence),
                         number(line.vatPence)}
                 .join(u' ');
  }
  for (const SaleDigestPayment& payment : byId(sale.payments)) {
    lines << QStringList{QStringLiteral("payment"), payment.id, payment.method, number(payment.amountPence),
                         number(payment.cashbackPence)}
                 .join(u' ');
  }
  return hashLines(lines);
}

QString refundDigest(const RefundDigestFields& refund) {
  QStringList lines{refundTag, QStringList{QStringLiteral("refund"), refund.refundId, number(refund.subtotalPence),
                                           number(refund.vatPence), number(refund.totalPence)}
                                   .join(u' ')};
  for (const RefundDigestItem& item : byId(refund.items)) {
    lines << QStringList{QStringLiteral("item"),
                         item.id,
                         item.productId,
                         number(item.quantity),
                         number(item.unitPricePence),
                         number(item.vatRate),
                         number(item.totalPence),
                         number(item.vatPence),
                         item.restock ? QStringLiteral("true") : QStringLiteral("false")}
                 .join(u' ');
  }
  for (const RefundDigestPayment& payment : byId(refund.payments)) {
    lines << QStringList{QStringLiteral("payment"), payment.id, payment.method, number(payment.amountPence)}.join(u' ');
  }
  return hashLines(lines);
}
