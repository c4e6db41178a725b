/*
 * Shows the session's parked sales in the Z's held sales dialog and carries the dialog's requests
 * back to the session. The parked list is turned into the dialog's own type and kept in a second
 * notifier, which is rewritten when the first one changes, so the open dialog follows sales parked
 * or recalled meanwhile. Requests go the other way through one session object: it names the staff,
 * asks the action guard for an approval and voids through the basket. The dialog's count of voided
 * sales comes back as the result.
 */
#include "app/routes/held_at_z_steps.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <utility>

#include "app/permissions/guard_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale/domain/sale_exception.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sync/session/sync_status_notifier.h"
#include "keelson/platform/provider_container.h"

namespace {

HeldAtZSale heldAtZOf(const HeldSale& held) {
  return HeldAtZSale{held.id, held.tillId, held.staffId, held.totalPence, held.itemCount, held.heldAt, held.basket};
}

QList<HeldAtZSale> heldAtZOf(const QList<HeldSale>& list) {
  QList<HeldAtZSale> sales;
  for (const HeldSale& held : list) sales << heldAtZOf(held);
  return sales;
}

// What the held sales at the Z read of the running session and ask of it.
class SessionHeldAtZ final : public HeldAtZSession {
 public:
  explicit SessionHeldAtZ(ProviderContainer& c)
      : _identity(c.read(tillIdentityProvider)),
        _staff(c.read(staffRepositoryProvider)),
        _guard(c.read(actionGuardProvider)),
        _basket(c.read(basketProvider)),
        _parked(c.read(parkedSalesProvider)),
        _status(c.read(syncStatusProvider)) {}

  // Answers staff names by staff id. The trimmed display name wins, and one that is missing or
  // only spaces falls back to the member's plain name. A till without an identity or a site id
  // gets an empty table without asking the repository.
  QCoro::Task<QHash<QString, QString>> staffNames() override {
    QHash<QString, QString> names;
    const std::optional<TillIdentity> till = _identity->value();
    if (!till || till->site.id.isEmpty()) co_return names;
    const QList<StaffMember> staff = co_await _staff->staffForSite(till->site.id);
    for (const StaffMember& member : staff) {
      const QString shown = member.displayName.value_or(QString()).trimmed();
      names.insert(member.id, shown.isEmpty() ? member.name : shown);
    }
    co_return names;
  }

  QCoro::Task<std::optional<QString>> approveVoid() override {
    const std::optional<StaffMember> approver = co_await _guard->approveAction(PosAction::voidTransaction);
    if (!approver) co_return std::nullopt;
    co_return approver->id;
  }

  QCoro::Task<void> voidHeldSale(QString heldSaleId, QString approverId, QString reason,
                                 std::optional<QString> reasonId) override {
    std::optional<HeldSale> held;
    // The id is looked up again at the moment of the void, because the dialog works on a converted
    // copy. The match is copied out of the list, so the list may change during the await below
    // without touching it.
    for (const HeldSale& sale : _parked->value()) {
      if (sale.id == heldSaleId) held = sale;
    }
    // Recalled or voided on another till since the list was read.
    if (!held) throw SaleException(QStringLiteral("This held sale was already recalled or cancelled."));
    const std::optional<QString> approvedBy = approverId;
    co_await _basket->voidHeldSale(*held, approvedBy, reason, reasonId);
  }

  void writeQueued() override { _status->queued(); }

  [[nodiscard]] const std::shared_ptr<ValueNotifierOf<QList<HeldSale>>>& parked() const { return _parked; }

 private:
  std::shared_ptr<TillIdentityHolder> _identity;
  std::shared_ptr<StaffRepository> _staff;
  std::shared_ptr<ActionGuard> _guard;
  std::shared_ptr<BasketNotifier> _basket;
  std::shared_ptr<ValueNotifierOf<QList<HeldSale>>> _parked;
  std::shared_ptr<SyncStatusNotifier> _status;
};

}  // namespace

QCoro::Task<int> showHeldSalesAtZDialog(ProviderContainer& container, QQuickItem* over, QList<HeldAtZTill> tills) {
  if (!over) co_return 0;
  auto session = std::make_shared<SessionHeldAtZ>(container);
  auto held = std::make_shared<ValueNotifierOf<QList<HeldAtZSale>>>(heldAtZOf(session->parked()->value()));
  // The lambda holds plain pointers on purpose. The dialog's holder is the connection's context,
  // so the connection ends with it, and the parked list is the sender, so it exists whenever the
  // lambda runs. A shared pointer to the holder here would keep it alive through its own
  // connection.
  QObject::connect(
      session->parked().get(), &ValueNotifier::changed, held.get(),
      [holder = held.get(), parked = session->parked().get()] { holder->set(heldAtZOf(parked->value())); });
  HeldAtZInputs inputs;
  inputs.held = held;
  inputs.session = session;
  inputs.voidReasons = container.read(shiftReasonListsProvider)->voidReasons();
  auto showing = showHeldAtZDialog(over, std::move(inputs), std::move(tills));
  co_return co_await std::move(showing);
}

QCoro::Task<int> SessionHeldSalesAtZ::heldSalesAtZ(QQuickItem* over, QList<HeldAtZTill> tills) {
  auto showing = showHeldSalesAtZDialog(_container, over, std::move(tills));
  co_return co_await std::move(showing);
}
