// The till journal's hash chain and the content hashes of sales and refunds:
// each journal row's hash covers its own fields and the hash of the row
// before it, and a sale's or refund's digest covers its amounts, lines and
// payments, so a changed, removed or inserted record breaks every later hash.
// All three are SHA-256 over a text built line by line, as 64 lower-case
// hexadecimal digits; they are the same on every till and in the cloud.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "keelson/platform/clock.h"

// The fields of one journal row that its hash covers.
struct JournalHashFields {
  QString tillId{};
  qint64 seq = 0;
  // The stored name of the row's kind.
  QString kind{};
  QString recordId{};
  std::optional<QString> shiftId = std::nullopt;
  std::optional<QString> staffId = std::nullopt;
  std::optional<QString> approvedBy = std::nullopt;
  std::optional<qint64> amountPence = std::nullopt;
  // Only whole milliseconds count.
  Instant at{};
  // The digest of the sale or refund the row records, when it records one.
  std::optional<QString> contentHash = std::nullopt;
  QString previousHash{};
};

[[nodiscard]] QString journalHash(const JournalHashFields& row);

struct SaleDigestLine {
  QString id{};
  QString productId{};
  qint64 quantity = 0;
  qint64 unitPricePence = 0;
  qint64 vatRate = 0;
  qint64 discountPence = 0;
  qint64 totalPence = 0;
  qint64 vatPence = 0;
};

struct SaleDigestPayment {
  QString id{};
  QString method{};
  qint64 amountPence = 0;
  qint64 cashbackPence = 0;
};

struct SaleDigestFields {
  QString saleId{};
  qint64 subtotalPence = 0;
  qint64 discountPence = 0;
  qint64 vatPence = 0;
  qint64 totalPence = 0;
  QList<SaleDigestLine> lines{};
  QList<SaleDigestPayment> payments{};
};

// The same stored sale gives the same digest whatever order its lines and
// payments come back from the database in.
[[nodiscard]] QString saleDigest(const SaleDigestFields& sale);

struct RefundDigestItem {
  QString id{};
  QString productId{};
  qint64 quantity = 0;
  qint64 unitPricePence = 0;
  qint64 vatRate = 0;
  qint64 totalPence = 0;
  qint64 vatPence = 0;
  bool restock = true;
};

struct RefundDigestPayment {
  QString id{};
  QString method{};
  qint64 amountPence = 0;
};

struct RefundDigestFields {
  QString refundId{};
  qint64 subtotalPence = 0;
  qint64 vatPence = 0;
  qint64 totalPence = 0;
  QList<RefundDigestItem> items{};
  QList<RefundDigestPayment> payments{};
};

[[nodiscard]] QString refundDigest(const RefundDigestFields& refund);
