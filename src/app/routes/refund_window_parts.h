// What the refund window reads and asks of the running till: the shop's
// settings, the open shift and who is signed in, approvals through the action
// guard, the till journal and the sync status. Built for each refund window
// and kept while it is open.
#pragma once

#include <QPointer>

#include <memory>

#include "app/session/session_providers.h"
#include "features/sale_ops/presentation/refund/refund_services.h"

class ActionGuard;
class ProviderContainer;
class QQuickItem;
class ShiftReasonLists;

class TillRefundParts final : public RefundSession, public RefundApprovals, public RefundJournal, public RefundScale {
 public:
  // `screen` is where the window opens, and where its notices show.
  TillRefundParts(ProviderContainer& container, QQuickItem* screen);
  ~TillRefundParts() override;

  [[nodiscard]] std::optional<TillSettings> settings() const override;
  [[nodiscard]] std::optional<QString> openShiftId() const override;
  [[nodiscard]] std::optional<StaffMember> signedIn() const override;
  [[nodiscard]] QString voucherName() const override;
  void writeQueued() override;

  QCoro::Task<std::optional<StaffMember>> approve(RefundApproval step, QString why, std::int64_t amountPence) override;
  [[nodiscard]] bool mayRefundAfterLimit(const StaffMember& person) const override;

  void write(TillJournalEntry entry) override;

  // The weight keypad over the screen the window opened on.
  QCoro::Task<std::optional<std::int64_t>> askWeight(Product product) override;

 private:
  std::shared_ptr<TillSettingsHolder> _settings;
  std::shared_ptr<ShiftHolder> _shift;
  std::shared_ptr<StaffHolder> _staff;
  std::shared_ptr<ActionGuard> _guard;
  std::shared_ptr<SaleRepository> _sales;
  std::shared_ptr<SyncStatusNotifier> _status;
  std::shared_ptr<ShiftReasonLists> _reasons;
  QPointer<QQuickItem> _screen;
};
