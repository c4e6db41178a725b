// The data behind the back office's Reconcile page: every movement of money
// in the shop since the start of its day, across its tills, as lines with
// what happened in words and a flag when a line needs a look; the totals of
// a list of lines, the page's filters, and the store that answers the day.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

enum class MoneyKind { sale, refund, voided, paidIn, paidOut, cashLift, floatTopUp, noSale };
[[nodiscard]] QString labelOf(MoneyKind kind);

// Why a line needs a look.
enum class MoneyFlag { departmentSale, priceOverride, noReceipt, voided, noSale };

struct MoneyLine {
  QString id{};
  Instant at{};
  QString tillId{};
  MoneyKind kind = MoneyKind::sale;
  std::int64_t totalPence = 0;  // into the shop positive, out negative
  std::optional<QString> receiptNumber{};
  std::optional<QString> saleId{};
  std::optional<QString> staffId{};
  std::optional<QString> what{};
  std::optional<QString> howPaid{};
  std::optional<MoneyFlag> flag{};

  bool operator==(const MoneyLine&) const = default;
};

struct ShopTill {
  QString id{};
  int number = 0;
  QString name{};

  bool operator==(const ShopTill&) const = default;
};

// The kind of a stored cash movement type, or none for a type with no line.
[[nodiscard]] std::optional<MoneyKind> moneyKindOfMovement(const QString& type);
// Payment methods in words, joined with " + " in the order met, each once.
[[nodiscard]] QString howPaidOf(const QStringList& methods, const QString& voucherLabel = QStringLiteral("Voucher"));

// The totals of a list of lines; a no-sale opening counts nowhere.
struct MoneyTotals {
  std::int64_t salesPence = 0;
  std::int64_t refundsPence = 0;
  std::int64_t voidedPence = 0;
  std::int64_t moneyInPence = 0;  // paid in and float top-ups
  std::int64_t paidOutPence = 0;
  std::int64_t cashLiftsPence = 0;

  bool operator==(const MoneyTotals&) const = default;

  [[nodiscard]] static MoneyTotals of(const QList<MoneyLine>& lines);
};

// The page's tabs, in their order.
enum class MoneyFilter { everything, needsALook, sales, refundsAndVoids, cashInAndOut };
// "Everything", "Needs a look", "Sales", "Refunds and voids", "Cash in and out".
[[nodiscard]] QString labelOf(MoneyFilter filter);
[[nodiscard]] bool keeps(MoneyFilter filter, const MoneyLine& line);

class ReconcileRepository {
 public:
  virtual ~ReconcileRepository() = default;
  // The shop's lines at or after `since`, newest first.
  virtual QCoro::Task<QList<MoneyLine>> today(Instant since) const = 0;
  // The shop's tills by number.
  virtual QCoro::Task<QList<ShopTill>> tills() const = 0;
};
