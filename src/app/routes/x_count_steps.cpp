/*
 * Runs the X count in its several forms and gathers what the X and Z reports read from the
 * session. Each form fills in an XCountWay and goes through runX, which builds the inputs, shows
 * the count and waits for its result. The Z count goes to runZClose instead, which is given this
 * object so that it can come back for the X inside the Z. Both routes use SessionShiftReads for
 * the report's data.
 */
#include "app/routes/x_count_steps.h"

#include <memory>
#include <utility>

#include "app/routes/screen_controllers.h"
#include "app/routes/z_close_steps.h"
#include "app/session/day_end_providers.h"
#include "app/session/device_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/payment/data/pending_card_store.h"
#include "features/receipt/presentation/printing/receipt_printing.h"
#include "features/sale/data/sale_repository.h"
#include "keelson/platform/provider_container.h"

namespace {

// What the X and Z report read of the session: the shop's receipt details and
// design, its staff, the card payments still waiting and the receipt printer.
class SessionShiftReads final : public ShiftReadSources {
 public:
  // The four sources are looked up once and held, so later reads do not go back to the container.
  explicit SessionShiftReads(ProviderContainer& c)
      : _sales(c.read(saleRepositoryProvider)),
        _staff(c.read(staffRepositoryProvider)),
        _cards(c.read(pendingCardStoreProvider)),
        _printing(c.read(receiptPrintingProvider)) {}

  // The shop the till belongs to, as the receipts are headed.
  QCoro::Task<ReceiptShop> receiptShop() override { co_return co_await _printing->shop(); }
  QCoro::Task<std::optional<QString>> designLogo() override {
    const ReceiptDesign design = co_await _sales->receiptDesign();
    co_return design.logoUrl;
  }
  // Maps staff ids to the names to show. The display name is trimmed first, so one of only spaces
  // counts as missing and the plain name is used. If an id came twice, the later entry would win.
  QCoro::Task<QHash<QString, QString>> staffNames(QString siteId) override {
    const QList<StaffMember> staff = co_await _staff->staffForSite(std::move(siteId));
    QHash<QString, QString> names;
    for (const StaffMember& member : staff) {
      const QString shown = member.displayName.value_or(QString()).trimmed();
      names.insert(member.id, shown.isEmpty() ? member.name : shown);
    }
    co_return names;
  }
  QCoro::Task<bool> cardPaymentWaiting() override {
    // A pending payment settles the answer, so the abandoned ones are read only when there is
    // none.
    if (co_await _cards->read()) co_return true;
    const QList<AbandonedCard> abandoned = co_await _cards->readAbandoned();
    for (const AbandonedCard& card : abandoned) {
      // An abandoned payment counts as waiting until it has news. With two abandoned, one with
      // news and one without, the answer is true; with news on both it is false.
      if (!card.news) co_return true;
    }
    co_return false;
  }
  QCoro::Task<bool> printLines(QQuickItem* context, ReceiptLines lines, QString title) override {
    co_return co_await _printing->printReceipt(context, std::move(lines), std::move(title));
  }

 private:
  std::shared_ptr<SaleRepository> _sales;
  std::shared_ptr<StaffRepository> _staff;
  std::shared_ptr<PendingCardStore> _cards;
  std::shared_ptr<ReceiptPrinting> _printing;
};

}  // namespace

// Gives shared ownership to callers such as the Z close, which keeps the reads in its inputs.
std::shared_ptr<ShiftReadSources> sessionShiftReads(ProviderContainer& container) {
  return std::make_shared<SessionShiftReads>(container);
}

// Shared by the three X forms; they differ only in the way passed in. Answers false without
// showing anything when there is no item to show over.
QCoro::Task<bool> ScreenShiftCounts::runX(XCountWay way) {
  QQuickItem* item = _place.over();
  if (!item) co_return false;
  ProviderContainer& c = _place.container();
  // The screen's inputs point into these session values: they are held
  // until it closes.
  auto reads = std::make_shared<SessionShiftReads>(c);
  std::shared_ptr<ShiftRepository> shifts = c.read(shiftRepositoryProvider);
  std::shared_ptr<DeviceLog> log = c.read(deviceLogProvider);
  XCountInputs inputs;
  inputs.count = countScreenInputsOf(c);
  // A plain pointer that owns nothing; reads, like log below, must stay a local of this coroutine
  // until the wait ends.
  inputs.reports = reads.get();
  inputs.deviceLog = log.get();
  auto showing = showXCountScreen(item, std::move(inputs), way);
  const bool finished = co_await std::move(showing);
  // Bumped only after a finished count, so one that was given up leaves the tick alone.
  if (finished) c.read(safeDropTickProvider)->bump();
  co_return finished;
}

QCoro::Task<bool> ScreenShiftCounts::xCount(bool resumed) {
  XCountWay way;
  way.resumed = resumed;
  co_return co_await runX(way);
}

QCoro::Task<void> ScreenShiftCounts::xCountShiftOpen() {
  XCountWay way;
  // The result is dropped, as this form has no answer to give its caller.
  way.shiftOpen = true;
  co_await runX(way);
}

QCoro::Task<bool> ScreenShiftCounts::xCountInZ() {
  XCountWay way;
  // The Z goes on after this count, so the X must not end the shift itself.
  way.endsShift = false;
  co_return co_await runX(way);
}

QCoro::Task<bool> ScreenShiftCounts::zCount(bool resumed) { co_return co_await runZClose(_place, *this, resumed); }
