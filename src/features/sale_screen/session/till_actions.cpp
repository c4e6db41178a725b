// The doors (bar, keys, Menu) and the open sale's own steps: hold, recall,
// voids, no sale, refund and charging.
#include "features/sale_screen/session/till_actions.h"

#include <utility>

#include "core/bounded_step.h"
#include "features/sale_screen/domain/actions/first_answer.h"
#include "keelson/errors.h"
#include "keelson/widgets/planned_step.h"

namespace {

const QString kTendered = QStringLiteral("A payment has been taken, so this sale can\u2019t be changed now.");

}  // namespace

QString toText(OtherStep step) {
  switch (step) {
    case OtherStep::lockTill:
      return QStringLiteral("lockTill");
    case OtherStep::exitTill:
      return QStringLiteral("exitTill");
    case OtherStep::profile:
      return QStringLiteral("profile");
    case OtherStep::receiptHistory:
      return QStringLiteral("receiptHistory");
    case OtherStep::reprintLast:
      return QStringLiteral("reprintLast");
    case OtherStep::hardwareCheck:
      return QStringLiteral("hardwareCheck");
    case OtherStep::contactSupport:
      return QStringLiteral("contactSupport");
    case OtherStep::remoteSupport:
      return QStringLiteral("remoteSupport");
    case OtherStep::gettingStarted:
      return QStringLiteral("gettingStarted");
    case OtherStep::startTraining:
      return QStringLiteral("startTraining");
    case OtherStep::exitTraining:
      return QStringLiteral("exitTraining");
    case OtherStep::productCheck:
      return QStringLiteral("productCheck");
    case OtherStep::productCheckByScan:
      return QStringLiteral("productCheckByScan");
    case OtherStep::xCount:
      return QStringLiteral("xCount");
    case OtherStep::endShiftSignOut:
      return QStringLiteral("endShiftSignOut");
    case OtherStep::xCountShiftOpen:
      return QStringLiteral("xCountShiftOpen");
    case OtherStep::closeTill:
      return QStringLiteral("closeTill");
    case OtherStep::changeCashierCount:
      return QStringLiteral("changeCashierCount");
    case OtherStep::moveLineUp:
      return QStringLiteral("moveLineUp");
    case OtherStep::moveLineDown:
      return QStringLiteral("moveLineDown");
    case OtherStep::discountLine:
      return QStringLiteral("discountLine");
    case OtherStep::closeTillResumed:
      return QStringLiteral("closeTillResumed");
    case OtherStep::xCountResumed:
      return QStringLiteral("xCountResumed");
    case OtherStep::printerToggle:
      return QStringLiteral("printerToggle");
  }
  return {};
}

namespace {

// An ask left unset answers none, no, or nothing, as a dialog closed at once would.
template <typename T, typename... Args>
void orNothing(std::function<QCoro::Task<T>(Args...)>& ask) {
  if (ask) return;
  ask = [](Args...) -> QCoro::Task<T> { co_return T{}; };
}
template <typename... Args>
void orNothing(std::function<void(Args...)>& call) {
  if (!call) call = [](Args...) {};
}

}  // namespace

TillActions::TillActions(TillActionPlaces places, TillActionSession session, TillActionAsks asks, QObject* parent)
    : QObject(parent), _places(std::move(places)), _session(std::move(session)), _asks(std::move(asks)) {
  orNothing(_asks.approve);
  orNothing(_asks.openDrawer);
  orNothing(_asks.holdReason);
  orNothing(_asks.holdLimitReached);
  orNothing(_asks.recall);
  orNothing(_asks.voidSaleReason);
  orNothing(_asks.noSaleReason);
  orNothing(_asks.refund);
  orNothing(_asks.refundSlip);
  orNothing(_asks.findReceipt);
  orNothing(_asks.cashMovement);
  orNothing(_asks.cashReason);
  orNothing(_asks.cashSlip);
  orNothing(_asks.cashMoved);
  orNothing(_asks.confirmStopWastage);
  orNothing(_asks.wastageSlip);
  orNothing(_asks.recordWastage);
  orNothing(_asks.menu);
  orNothing(_asks.paymentWindow);
  orNothing(_asks.askMissingPrice);
  orNothing(_asks.finishSale);
  orNothing(_asks.resetPayment);
  orNothing(_asks.other);
  if (!_asks.readZRules) {
    _asks.readZRules = [this]() -> QCoro::Task<ZRules> {
      const ZRules cached = _asks.cachedZRules ? _asks.cachedZRules() : ZRules{};
      co_return cached;
    };
  }
  orNothing(_asks.resumeCardPayment);
  orNothing(_asks.nextFrame);
  orNothing(_asks.showCardNews);
  orNothing(_asks.toldCardNews);
  orNothing(_asks.holdOpenByHand);
  orNothing(_asks.clearShift);
  orNothing(_asks.cashbackDialog);
  orNothing(_asks.applyCashback);
  orNothing(_asks.productCheck);
  orNothing(_asks.backOffice);
  orNothing(_asks.safeDropWarning);
}

TillSettings TillActions::_settings() const {
  return settingsOrFallback(_session.tillSettings ? _session.tillSettings() : std::nullopt);
}

bool TillActions::saleOpen() const {
  SaleOpenFacts facts;
  facts.basketEmpty = _places.basket.empty();
  facts.cashLine = !_places.cashLines.lines().isEmpty();
  facts.tendersWithoutSale = _tendersTaken();
  facts.saving = _session.paymentSaving && _session.paymentSaving();
  facts.paying = _paying;
  return ::saleOpen(facts);
}

bool TillActions::refuseWhileSelling() {
  if (!saleOpen()) return false;
  emit toast(QStringLiteral("Finish this sale first"), ToastKind::warning);
  emit refocus();
  return true;
}

std::optional<QString> TillActions::_signedInId() const {
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  return person ? std::optional<QString>(person->id) : std::nullopt;
}

bool TillActions::_refuseWhileTendered() {
  if (!_tendersTaken()) return false;
  emit toast(kTendered, ToastKind::warning);
  emit refocus();
  return true;
}

void TillActions::_failed(const QString& phrase, const std::optional<QString>& fallback) {
  const QString message = describeError(std::current_exception(), currentStack(), phrase, fallback);
  if (_mounted()) emit toast(message, ToastKind::error);
}

QCoro::Task<std::optional<StaffMember>> TillActions::_approve(const QString& step,
                                                              std::optional<std::int64_t> amountPence) {
  co_return co_await _asks.approve(step, amountPence);
}

QCoro::Task<bool> TillActions::_other(OtherStep step) { co_return co_await _asks.other(step); }

QCoro::Task<void> TillActions::_backOffice() {
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("backOffice"));
  if (!approver || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  bool master = false;
  try {
    master = co_await _places.shifts->isMasterTill();
  } catch (...) {
    // Opened as on an ordinary till.
    reportError(std::current_exception(), currentStack(), QStringLiteral("master till check"));
  }
  if (!_mounted()) co_return;
  const bool menuAgain = co_await _asks.backOffice(master, *approver);
  if (menuAgain && _mounted()) co_return co_await menu();
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::_productCheck(OtherStep which) {
  // A cashback taken on its own is finished first, as for a hold.
  if (which == OtherStep::productCheckByScan && _places.basket.cashbackOnItsOwn()) {
    emit toast(QStringLiteral("Finish the cashback, or take it off, first."), ToastKind::warning);
    emit refocus();
    co_return;
  }
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("priceCheck"));
  if (approver && _mounted()) co_await _asks.productCheck(which, *approver);
  if (_mounted()) emit refocus();
}

void TillActions::_setPaying(bool paying, bool inDialog) {
  const bool changed = _paying != paying || _inPaymentDialog != inDialog;
  _paying = paying;
  _inPaymentDialog = inDialog;
  if (changed) emit payingChanged();
}

// --- The doors ---

QList<BarEntry> TillActions::barEntries(bool anyOnHold) const {
  const std::optional<PosTemplate> layout = _session.layout ? _session.layout() : std::nullopt;
  const QList<BarAction> bar = layout ? layout->actionBar : defaultActionBar();
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  return ::barEntries(bar, _settings(), _places.wastage.value().has_value(),
                      person ? std::optional<QString>(person->name) : std::nullopt, anyOnHold);
}

QCoro::Task<void> TillActions::runBarEntry(QString id) {
  for (const BarEntry& entry : barEntries(false)) {
    if (entry.id == id && !entry.enabled) co_return;
  }
  if (id == u"void-transaction") {
    co_await voidTransaction();
    co_return;
  }
  const std::optional<BarAction> action = barActionFromText(id);
  if (!action) co_return;
  switch (*action) {
    case BarAction::voidLine:
      co_await voidLine();
      break;
    case BarAction::priceCheck:
      co_await _productCheck(OtherStep::productCheck);
      break;
    case BarAction::recall:
      co_await recall();
      break;
    case BarAction::refund:
      co_await refund();
      break;
    case BarAction::noSale:
      co_await noSale();
      break;
    case BarAction::lock:
      co_await _other(OtherStep::lockTill);
      break;
    case BarAction::park:
      co_await park();
      break;
    case BarAction::profile: {
      const bool lock = co_await _other(OtherStep::profile);
      if (!_mounted()) co_return;
      if (lock)
        co_await _other(OtherStep::lockTill);
      else
        emit refocus();
      break;
    }
    case BarAction::receiptHistory:
      co_await runMenuAction(QStringLiteral("receipt-history"));
      break;
    case BarAction::menu:
      co_await menu();
      break;
  }
}

QCoro::Task<void> TillActions::runAction(TillAction action, std::optional<QString> keyLabel,
                                         std::optional<QString> reasonKey) {
  switch (action) {
    case TillAction::productCheck:
      co_await _productCheck(OtherStep::productCheckByScan);
      co_return;
    case TillAction::voidTransaction:
      co_await voidTransaction();
      co_return;
    case TillAction::paidIn:
      co_await cashLineKey(CashMovementType::paidIn, keyLabel, reasonKey);
      co_return;
    case TillAction::paidOut:
      co_await cashLineKey(CashMovementType::paidOut, keyLabel, reasonKey);
      co_return;
    case TillAction::printerToggle:
      if (_places.printer) {
        _places.printer->set(!_places.printer->on());
      } else {
        co_await _other(OtherStep::printerToggle);
      }
      emit refocus();
      co_return;
    case TillAction::lineUp:
      co_await _other(OtherStep::moveLineUp);
      co_return;
    case TillAction::lineDown:
      co_await _other(OtherStep::moveLineDown);
      co_return;
    case TillAction::lineDiscount:
      co_await _other(OtherStep::discountLine);
      co_return;
    case TillAction::holdRecall:
      if (_places.basket.empty())
        co_await recall();
      else
        co_await park();
      co_return;
    case TillAction::exit:
      if (!_places.basket.empty()) {
        emit toast(QStringLiteral("Finish or hold the sale first"), ToastKind::warning);
        emit refocus();
        co_return;
      }
      co_await _other(OtherStep::exitTill);
      if (_mounted()) emit refocus();
      co_return;
    default:
      break;
  }
  // The rest run the bar action or menu entry of the same id.
  const QString id = toText(action);
  if (barActionFromText(id)) {
    co_await runBarEntry(id);
  } else if (menuActionById(id)) {
    co_await runMenuAction(id);
  }
}

QSet<QString> TillActions::ownPermissionOff(const QList<MenuAction>& tiles) const {
  QSet<QString> off;
  for (const MenuAction& tile : tiles) {
    if (!tile.ownPermissionOnly || !tile.action) continue;
    if (!_asks.mayDo || !_asks.mayDo(*tile.action)) off << tile.id;
  }
  return off;
}

QList<MenuAction> TillActions::menuContents() const {
  const bool training = _session.training && _session.training();
  const std::optional<PosTemplate> layout = _session.layout ? _session.layout() : std::nullopt;
  const QList<TillAction> quick = _session.quickKeyActions ? _session.quickKeyActions() : QList<TillAction>{};
  const PaidKeysOnScreen keys = layout ? paidKeysOnScreen(*layout, quick) : PaidKeysOnScreen{};
  const bool zOffered = !_asks.cachedZRules || _asks.cachedZRules().offered();
  const QSet<QString> hidden = menuHiddenIds(switchedOffIds(_settings(), training), zOffered, keys);
  return menuTiles(extraMenuTiles(training), layout ? layout->menu : defaultMenu(), hidden);
}

QCoro::Task<void> TillActions::menu() {
  if (refuseWhileSelling()) co_return;
  const QList<MenuAction> tiles = menuContents();
  // This opening uses the rules cached before; the next one sees the reload.
  if (_asks.refreshZRules) _asks.refreshZRules();
  if (!_mounted()) co_return;
  const std::optional<QString> chosen = co_await _asks.menu(tiles, ownPermissionOff(tiles));
  if (!chosen || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  co_await runMenuAction(*chosen);
}

QCoro::Task<void> TillActions::runMenuAction(QString id) {
  static const QSet<QString> whileSelling{QStringLiteral("refund"), QStringLiteral("paid-out"),
                                          QStringLiteral("receipt-history"), QStringLiteral("reprint"),
                                          QStringLiteral("find-receipt")};
  if (whileSelling.contains(id) && refuseWhileSelling()) co_return;

  if (id == u"refund") co_return co_await refund();
  if (id == u"z-read") {
    ZRules rules = _asks.cachedZRules ? _asks.cachedZRules() : ZRules{};
    if (!rules.offered()) {
      // A slow or failing read lets the till run the Z rather than refuse
      // it; the fallback is reported, so it stays on record.
      const ZRules open;
      try {
        rules = co_await boundedStep(QStringLiteral("who may run the Z"), _asks.readZRules(), open, Millis(1500));
      } catch (...) {
        reportError(std::current_exception(), currentStack(), QStringLiteral("who may run the Z"));
        rules = open;
      }
    }
    if (!_mounted()) co_return;
    if (!rules.offered()) {
      emit toast(rules.why.value_or(closeFromBackOfficeWords()), ToastKind::info);
      emit refocus();
      co_return;
    }
    co_return co_await closeTill();
  }
  if (id == u"paid-out") co_return co_await cash(CashMovementType::paidOut);
  if (id == u"paid-in") co_return co_await cash(CashMovementType::paidIn);
  if (id == u"float-top-up") co_return co_await cash(CashMovementType::floatTopUp);
  if (id == u"safe-drop") co_return co_await cash(CashMovementType::safeDrop);
  if (id == u"price-check") co_return co_await _productCheck(OtherStep::productCheck);
  if (id == u"change-cashier") co_return co_await changeCashier();
  if (id == u"wastage") co_return co_await startWastage();
  if (id == u"reconcile") co_return co_await _backOffice();
  if (id == u"training-mode") {
    if (_places.wastage.value()) {
      emit toast(QStringLiteral("Finish wastage first"), ToastKind::warning);
      emit refocus();
      co_return;
    }
    co_await _other(OtherStep::startTraining);
    if (_mounted()) emit refocus();
    co_return;
  }
  if (id == u"exit-training" || id == u"getting-started") {
    const OtherStep step = id == u"exit-training" ? OtherStep::exitTraining : OtherStep::gettingStarted;
    co_await _other(step);
    if (_mounted()) emit refocus();
    co_return;
  }
  if (id == u"reprint") {
    co_await _other(OtherStep::reprintLast);
    emit refocus();
    co_return;
  }

  const std::optional<MenuAction> entry = menuActionById(id);
  if (!entry) co_return;
  // Entries whose own steps ask no approval are gated here; a no sale asks its own.
  if (entry->action && *entry->action != u"noSale") {
    const std::optional<StaffMember> approver = co_await _approve(*entry->action);
    if (!approver || !_mounted()) {
      if (_mounted()) emit refocus();
      co_return;
    }
  }
  if (id == u"lock") {
    co_await _other(OtherStep::lockTill);
    co_return;
  }
  if (id == u"x-read") co_return co_await xReport();
  if (id == u"no-sale") co_return co_await noSale();
  if (id == u"find-receipt") {
    std::optional<SaleRecord> sale;
    if (_mounted()) sale = co_await _asks.findReceipt();
    if (sale && _mounted()) co_return co_await refund(sale);
  } else if (_mounted()) {
    if (id == u"receipt-history")
      co_await _other(OtherStep::receiptHistory);
    else if (id == u"hardware")
      co_await _other(OtherStep::hardwareCheck);
    else if (id == u"contact-support")
      co_await _other(OtherStep::contactSupport);
    else if (id == u"remote-support")
      co_await _other(OtherStep::remoteSupport);
    else
      emit toast(plannedStepWords(entry->title), kPlannedStepKind);
  }
  if (_mounted()) emit refocus();
}

// --- The open sale ---

QCoro::Task<void> TillActions::park() {
  if (_places.basket.empty()) {
    emit toast(QStringLiteral("Add an item first."), ToastKind::warning);
    emit refocus();
    co_return;
  }
  if (_places.basket.cashbackOnItsOwn()) {
    emit toast(QStringLiteral("Finish the cashback, or take it off, first."), ToastKind::warning);
    emit refocus();
    co_return;
  }
  if (_refuseWhileTendered()) co_return;

  const std::optional<int> limit = _settings().holdLimit;
  if (limit) {
    int held = 0;
    try {
      auto sales = _places.sales;
      // The watch is made in its own statement: a lambda built inside a
      // co_await expression would be destroyed twice.
      auto watchCount = [sales](auto onCount, auto onError) { return sales->watchParkedCount(onCount, onError); };
      const qint64 count = co_await firstAnswer<qint64>(watchCount);
      held = static_cast<int>(count);
    } catch (...) {
      _failed(QStringLiteral("check the sales on hold"));
      emit refocus();
      co_return;
    }
    if (!_mounted()) co_return;
    if (held >= *limit) {
      const bool recallInstead = co_await _asks.holdLimitReached(held);
      if (recallInstead && _mounted()) co_return co_await recall();
      if (_mounted()) emit refocus();
      co_return;
    }
  }

  const std::optional<ActionReason> answer = co_await _asks.holdReason(_places.basket.basket());
  if (!answer || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  // A tender may have been taken while the reason was being chosen.
  if (_refuseWhileTendered()) co_return;
  try {
    const std::optional<QString> approvedBy = _signedInId();
    const std::optional<QString> reason = answer->textOrNone();
    auto parking = _places.basket.park(approvedBy, reason, answer->reasonId);
    co_await std::move(parking);
    if (_mounted()) {
      emit toast(QStringLiteral("Sale on hold \u00b7 any till at this shop can Recall it"), ToastKind::success);
    }
  } catch (...) {
    _failed(QStringLiteral("park the sale"));
  }
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::recall() {
  if (_places.basket.cashbackOnItsOwn()) {
    emit toast(QStringLiteral("Finish the cashback, or take it off, first."), ToastKind::warning);
    emit refocus();
    co_return;
  }
  // Recalling into an open sale holds that sale first, which a tender forbids.
  if (!_places.basket.empty() && _refuseWhileTendered()) co_return;
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  // Built before the await: GCC 12 destroys temporaries of a co_await
  // expression twice.
  const QString asker = person ? person->id : QString();
  auto recalling = _asks.recall(asker);
  co_await std::move(recalling);
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::voidLine() {
  const QList<CashLine>& cash = _places.cashLines.lines();
  const std::optional<int> selected = _places.cashLineSelected.value();
  if (!cash.isEmpty() && (_places.basket.empty() || selected)) {
    if (!selected || _places.basket.empty())
      _places.cashLines.clear();
    else
      _places.cashLines.removeAt(*selected);
    _places.cashLineSelected.set(std::nullopt);
    emit refocus();
    co_return;
  }
  const BasketPtr& basket = _places.basket.basket();
  if (!basket->selectedLineId) {
    emit toast(QStringLiteral("Tap the item you want to remove first."), ToastKind::warning);
    emit refocus();
    co_return;
  }
  if (_refuseWhileTendered()) co_return;
  try {
    const std::optional<QString> approvedBy = _signedInId();
    co_await _places.basket.voidSelected(approvedBy);
  } catch (...) {
    _failed(QStringLiteral("void line"), QStringLiteral("Couldn\u2019t remove that item. Try again."));
  }
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::voidTransaction() {
  if (_places.basket.empty() && !_places.cashLines.lines().isEmpty()) {
    _places.cashLines.clear();
    emit refocus();
    co_return;
  }
  if (_places.basket.empty()) {
    emit toast(QStringLiteral("Add an item first."), ToastKind::warning);
    emit refocus();
    co_return;
  }
  if (_refuseWhileTendered()) co_return;
  const Basket& basket = *_places.basket.basket();
  const std::optional<StaffMember> approver =
      co_await _approve(QStringLiteral("voidTransaction"), basket.subtotalPence() - basket.discountPence());
  if (!approver || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  const std::optional<ActionReason> answer = co_await _asks.voidSaleReason(_places.basket.basket());
  if (!answer || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  if (_refuseWhileTendered()) co_return;
  try {
    co_await _places.basket.voidTransaction(approver->id, answer->text, answer->reasonId);
    _places.cashLines.clear();
    _places.cashLineSelected.set(std::nullopt);
    _queued();
    if (_mounted()) emit toast(QStringLiteral("Sale voided"), ToastKind::success);
  } catch (...) {
    _failed(QStringLiteral("void sale"), QStringLiteral("Couldn\u2019t void the sale. Try again."));
  }
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::noSale() {
  const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  if (!shift || !person) {
    emit refocus();
    co_return;
  }
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("noSale"));
  if (!approver || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  const std::optional<ActionReason> answer = co_await _asks.noSaleReason();
  if (!answer || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  try {
    const std::optional<QString> text = answer->reasonId ? std::nullopt : answer->textOrNone();
    CashMovementOptions options;
    options.reasonId = answer->reasonId;
    // The record comes first: a drawer opened without one would leave no trace.
    co_await _places.shifts->recordCashMovement(0, approver->id, text, shift->id, person->id, CashMovementType::noSale,
                                                options);
    _queued();
    const bool opened = co_await _asks.openDrawer();
    if (_mounted()) {
      if (opened) {
        emit toast(QStringLiteral("Drawer opened \u00b7 logged"), ToastKind::success,
                   !_settings().needsReason(QStringLiteral("no_sale")));
      } else {
        emit toast(QStringLiteral("No sale logged \u00b7 open the drawer with its key"), ToastKind::warning);
      }
    }
  } catch (...) {
    _failed(QStringLiteral("no sale"));
  }
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::refund(std::optional<SaleRecord> sale) {
  if (!_settings().refundsEnabled) co_return;
  if (refuseWhileSelling()) co_return;
  const std::optional<std::int64_t> refundable = sale ? std::optional<std::int64_t>(sale->totalPence) : std::nullopt;
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("refund"), refundable);
  if (!approver || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  const std::optional<ReturnRecord> recorded = co_await _asks.refund(*approver, sale);
  if (!recorded || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  // The refund is recorded; what follows only tells staff and offers the slip.
  try {
    std::int64_t card = 0;
    std::int64_t voucher = 0;
    std::int64_t cashBack = 0;
    for (const PaymentRecord& payment : recorded->payments) {
      if (payment.method == PaymentMethod::card)
        card += payment.amountPence;
      else if (payment.method == PaymentMethod::voucher)
        voucher += payment.amountPence;
      else
        cashBack += payment.amountPence;
    }
    const bool voucherOpens = !_session.voucherOpensDrawer || _session.voucherOpensDrawer();
    const bool shut = cashBack <= 0 && card <= 0 && (voucher <= 0 || !voucherOpens);
    // A drawer left shut counts as opened for the message.
    bool opened = true;
    if (!shut) opened = co_await _asks.openDrawer();
    const QString voucherName = _session.voucherName ? _session.voucherName() : QStringLiteral("Voucher");
    if (_mounted()) {
      emit toast(refundMessage(recorded->returnNumber, card, voucher, cashBack, voucherName, opened),
                 opened ? ToastKind::success : ToastKind::warning);
    }
    std::optional<QString> receiptNumber;
    if (recorded->originalSaleId) {
      const std::optional<SaleRecord> original = co_await _places.sales->saleById(*recorded->originalSaleId);
      if (original) receiptNumber = original->receiptNumber;
    }
    if (_mounted()) _asks.refundSlip(*recorded, receiptNumber);
  } catch (...) {
    _failed(QStringLiteral("refund receipt"));
  }
  if (_mounted()) emit refocus();
}
