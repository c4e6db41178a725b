// The shop's lists and rules as the cash and sale screens need them, read from
// the synced tables of the till database: the reasons staff pick, which
// tenders are hidden and what the voucher tender is called, the suppliers a
// paid out can go to (and adding one on the spot), how cash is counted, and
// the till settings. Each list has a one-off read and a watched query that
// runs again when its tables change; `...Of` turns the watched rows into the
// value. Only adding a supplier writes.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/db/sync/sql_row.h"
#include "core/till/till_identity.h"
#include "features/shift/data/shift_cloud_calls.h"
#include "features/shift/domain/reason_kind.h"
#include "keelson/cash/cash_counting.h"
#include "keelson/cash/cash_reason.h"
#include "keelson/cash/table_row.h"
#include "keelson/cash/till_settings.h"
#include "keelson/cash/till_supplier.h"
#include "keelson/cash/voucher_tender.h"
#include "keelson/pos_template/layout_item.h"

class SqlContext;
class SyncDatabase;
class WatchedQuery;

class ShiftLists {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;

  // `suppliers` is told of each new supplier; it outlives the lists.
  ShiftLists(std::shared_ptr<SyncDatabase> db, IdentityReader identity, SupplierCloud& suppliers);

  // Active reasons of the kind: the shop's own, or every shop's and the
  // organisation's when the shop has no reasons of any kind; by sort, then name.
  QCoro::Task<QList<CashReason>> reasons(ReasonKind kind) const;
  [[nodiscard]] std::unique_ptr<WatchedQuery> watchReasons(ReasonKind kind) const;
  [[nodiscard]] static QList<CashReason> reasonsOf(const SqlRows& rows);

  // The tenders the till must not offer: vouchers unless the shop takes them
  // and has a voucher or coupon tender.
  QCoro::Task<QSet<TenderKind>> hiddenTenders() const;
  [[nodiscard]] std::unique_ptr<WatchedQuery> watchHiddenTenders() const;
  [[nodiscard]] static QSet<TenderKind> hiddenTendersOf(const SqlRows& rows);

  QCoro::Task<VoucherTender> voucherTender() const;
  [[nodiscard]] std::unique_ptr<WatchedQuery> watchVoucherTender() const;
  [[nodiscard]] static VoucherTender voucherTenderOf(const SqlRows& rows);
  // The voucher tender's name alone, read inside any statement context.
  static QCoro::Task<QString> voucherName(SqlContext& sql, std::optional<QString> siteId);

  // Active suppliers by name.
  QCoro::Task<QList<TillSupplier>> suppliers() const;
  [[nodiscard]] std::unique_ptr<WatchedQuery> watchSuppliers() const;
  [[nodiscard]] static QList<TillSupplier> suppliersOf(const SqlRows& rows);

  // An existing supplier of the same name (any case) when there is one, else
  // a new one: told to the cloud when it can be, otherwise kept on the till
  // for upload. Refuses a blank name with "Type the supplier’s name.".
  QCoro::Task<TillSupplier> addSupplier(std::optional<QString> approvedBy, QString name, QString staffId);

  QCoro::Task<CashCounting> cashCounting() const;

  // Fails with StateError "This till is not enrolled" without an identity.
  QCoro::Task<TillSettings> tillSettings() const;
  [[nodiscard]] std::unique_ptr<WatchedQuery> watchTillSettings() const;
  [[nodiscard]] static TillSettings tillSettingsOf(const SqlRows& rows);

 private:
  [[nodiscard]] std::optional<QString> siteId() const;
  [[nodiscard]] TillIdentity enrolledIdentity() const;

  std::shared_ptr<SyncDatabase> _db;
  IdentityReader _identity;
  SupplierCloud& _suppliers;
};
