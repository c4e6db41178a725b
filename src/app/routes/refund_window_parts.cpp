/*
 * Answers what the refund window asks about the till. The constructor takes shares of the
 * session's holders once, and the readers ask those holders again at each call, so a shift or
 * sign-in that changes later is seen. Approvals go to the action guard, journal entries to the
 * sale repository and weights to a keypad dialog.
 */
#include "app/routes/refund_window_parts.h"

#include <QQuickItem>

#include "app/permissions/action_guard.h"
#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/session/shop_data_providers.h"
#include "features/sale/session/session_operations.h"
#include "features/sale_ops/presentation/weighed/weight_entry.h"
#include "features/shift/presentation/reason_lists.h"

TillRefundParts::TillRefundParts(ProviderContainer& container, QQuickItem* screen)
    : _settings(container.read(tillSettingsProvider)),
      _shift(container.read(currentShiftProvider)),
      _staff(container.read(currentStaffProvider)),
      _guard(container.read(actionGuardProvider)),
      _sales(container.read(saleRepositoryProvider)),
      _status(container.read(syncStatusProvider)),
      _reasons(container.read(shiftReasonListsProvider)),
      _screen(screen) {}

TillRefundParts::~TillRefundParts() = default;

std::optional<TillSettings> TillRefundParts::settings() const { return _settings->value(); }

std::optional<QString> TillRefundParts::openShiftId() const { return shiftIdOf(*_shift); }

std::optional<StaffMember> TillRefundParts::signedIn() const { return _staff->value(); }

QString TillRefundParts::voucherName() const { return _reasons->voucherTender().name; }

void TillRefundParts::writeQueued() { _status->queued(); }

QCoro::Task<std::optional<StaffMember>> TillRefundParts::approve(RefundApproval step, QString, std::int64_t) {
  // Any step other than afterLimit is approved as refundWithoutReceipt, so a new RefundApproval
  // value would land there unless it gets its own case.
  const PosAction action =
      step == RefundApproval::afterLimit ? PosAction::refundAfterLimit : PosAction::refundWithoutReceipt;
  co_return co_await _guard->approveAction(action);
}

bool TillRefundParts::mayRefundAfterLimit(const StaffMember& person) const {
  return mayDo(person, PosAction::refundAfterLimit);
}

void TillRefundParts::write(TillJournalEntry entry) { logTillJournal(_sales, entry); }

QCoro::Task<std::optional<std::int64_t>> TillRefundParts::askWeight(Product product) {
  // The window's screen can be gone by the time a weight is asked for; no weight is the answer
  // then.
  if (!_screen) co_return std::nullopt;
  AmountEntry::Options keypad = refundWeightKeypad(product);
  auto asking = showAmountDialog(_screen.data(), std::move(keypad));
  const std::optional<qint64> milli = co_await asking;
  co_return milli;
}
