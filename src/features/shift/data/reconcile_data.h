// Every movement of money in the shop since a given time, across all its
// tills, as lines a manager checks the day with: sales, refunds, voids, open
// sales voided before payment and cash in and out of the drawers, each with
// what happened in words, how it was paid and a flag when it needs a look.
// Built from the till database with one read per source table.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "keelson/platform/clock.h"

class SyncDatabase;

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

class ReconcileData {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;
  using VoucherLabel = std::function<QString()>;

  ReconcileData(std::shared_ptr<SyncDatabase> db, IdentityReader identity, VoucherLabel voucherLabel = {});

  // The shop's lines at or after `since`, newest first. Fails with
  // StateError "No till is set up on this PC." without an identity.
  QCoro::Task<QList<MoneyLine>> today(Instant since) const;
  // The shop's tills by number.
  QCoro::Task<QList<ShopTill>> tills() const;

 private:
  [[nodiscard]] QString siteId() const;

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
  VoucherLabel _voucherLabel;
};
