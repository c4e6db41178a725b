/*
 * Turns a bar entry, an action key or a menu tile into the step it starts; the step itself runs in
 * the sale, cash, shift, wastage or door objects. runAction passes ids it has no case for to
 * runBarEntry or runMenuAction, runBarEntry can open the menu, and what is chosen in the menu ends
 * in runMenuAction. These flows are coroutines and the screen may close while one waits, so
 * _mounted() is asked between steps before the screen is used again.
 */
#include "features/sale_screen/session/till_doors.h"

#include "features/sale_screen/session/till_actions.h"
#include "keelson/errors.h"

namespace {

const QString kFinishCashback = QStringLiteral("Finish the cashback, or take it off, first.");

}  // namespace

QCoro::Task<void> TillDoors::_backOffice() {
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("backOffice"));
  if (_stopped(approver.has_value())) co_return;
  // Declared outside the try so that a check that throws leaves it false and the flow goes on
  // after the report.
  bool master = false;
  try {
    master = co_await _places.shifts->isMasterTill();
  } catch (...) {
    // Opened as on an ordinary till.
    reportError(std::current_exception(), currentStack(), QStringLiteral("master till check"));
  }
  if (!_mounted()) co_return;
  // A true answer sends staff back to the menu, which then takes over; the refocus below is left
  // for the case where the answer was false.
  const bool menuAgain = co_await _with.backOffice.backOffice(master, *approver);
  if (menuAgain && _mounted()) co_return co_await menu();
  if (_mounted()) _refocus();
}

QCoro::Task<void> TillDoors::_productCheck(ProductCheckWay way) {
  // A cashback taken on its own is finished first, as for a hold.
  if (way == ProductCheckWay::byScan && _places.basket.cashbackOnItsOwn()) {
    _refuse(kFinishCashback);
    co_return;
  }
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("priceCheck"));
  // Without an approval the check is skipped, but there is no early return, so the focus is still
  // put back.
  if (approver && _mounted()) co_await _with.productCheck.productCheck(way, *approver);
  if (_mounted()) _refocus();
}

QCoro::Task<void> TillDoors::_profile() {
  const bool lock = co_await _with.doors.profile();
  if (!_mounted()) co_return;
  // The profile answers whether to lock. The focus goes back to the sale only when the till stays
  // open.
  if (lock)
    _with.doors.lockTill();
  else
    _refocus();
}

QList<BarEntry> TillDoors::barEntries(bool anyOnHold) const {
  const std::optional<PosTemplate> layout = _with.session.layout();
  // A session without a layout gets the default bar, so there is always a list to build from.
  const QList<BarAction> bar = layout ? layout->actionBar : defaultActionBar();
  const std::optional<StaffMember> person = _with.session.signedIn();
  // The leading :: picks the free function. Without it the name would find this member, which
  // takes a single bool, and the call would not compile.
  return ::barEntries(bar, _settings(), _places.wastage.value().has_value(),
                      person ? std::optional<QString>(person->name) : std::nullopt, anyOnHold);
}

QCoro::Task<void> TillDoors::runBarEntry(QString id) {
  // The entries are built afresh, so a press is judged by the state now and not by the state when
  // the bar was drawn. An id that is not on the bar matches nothing here and goes on, which lets
  // an action key run an operation the bar does not show.
  for (const BarEntry& entry : barEntries(false)) {
    if (entry.id == id && !entry.enabled) co_return;
  }
  OpenSaleActions& sale = _owner.sale();
  // Matched by its id before the conversion, as the switch below has no case for it.
  if (id == u"void-transaction") {
    co_await sale.voidTransaction();
    co_return;
  }
  const std::optional<BarAction> action = barActionFromText(id);
  if (!action) co_return;
  switch (*action) {
    case BarAction::voidLine:
      co_await sale.voidLine();
      break;
    case BarAction::priceCheck:
      co_await _productCheck(ProductCheckWay::selectedLine);
      break;
    case BarAction::recall:
      co_await sale.recall();
      break;
    case BarAction::refund:
      co_await sale.refund();
      break;
    case BarAction::noSale:
      co_await sale.noSale();
      break;
    case BarAction::lock:
      _with.doors.lockTill();
      break;
    case BarAction::park:
      co_await sale.park();
      break;
    case BarAction::profile:
      co_await _profile();
      break;
    case BarAction::receiptHistory:
      // Goes by way of the menu entry so that the refusal while selling and the approval asked
      // there hold for the bar too.
      co_await runMenuAction(QStringLiteral("receipt-history"));
      break;
    case BarAction::menu:
      co_await menu();
      break;
  }
}

QCoro::Task<void> TillDoors::runAction(TillAction action, std::optional<QString> keyLabel,
                                       std::optional<QString> reasonKey) {
  // Cases here either have a step of their own or need something an id cannot carry: only paid in
  // and paid out use keyLabel and reasonKey, and the product check is started by scan, where the
  // bar and the menu check the selected line.
  switch (action) {
    case TillAction::productCheck:
      co_await _productCheck(ProductCheckWay::byScan);
      co_return;
    case TillAction::voidTransaction:
      co_await _owner.sale().voidTransaction();
      co_return;
    case TillAction::paidIn:
      co_await _owner.cash().cashLineKey(CashMovementType::paidIn, keyLabel, reasonKey);
      co_return;
    case TillAction::paidOut:
      co_await _owner.cash().cashLineKey(CashMovementType::paidOut, keyLabel, reasonKey);
      co_return;
    case TillAction::printerToggle:
      _places.printer.set(!_places.printer.on());
      _refocus();
      co_return;
    case TillAction::lineUp:
      _with.lines.moveLine(-1);
      co_return;
    case TillAction::lineDown:
      _with.lines.moveLine(1);
      co_return;
    case TillAction::lineDiscount:
      _with.lines.discountLine();
      co_return;
    case TillAction::holdRecall:
      // One key serves both ways: an empty basket recalls a sale, a basket with goods is parked.
      if (_places.basket.empty())
        co_await _owner.sale().recall();
      else
        co_await _owner.sale().park();
      co_return;
    case TillAction::exit:
      if (!_places.basket.empty()) {
        _refuse(QStringLiteral("Finish or hold the sale first"));
        co_return;
      }
      co_await _with.doors.exitTill();
      if (_mounted()) _refocus();
      co_return;
    default:
      break;
  }
  // The rest run the bar action or menu entry of the same id.
  const QString id = toText(action);
  // The bar is tried first, so an id known to both runs as a bar entry and is stopped when that
  // entry is disabled. An id known to neither does nothing.
  if (barActionFromText(id)) {
    co_await runBarEntry(id);
  } else if (menuActionById(id)) {
    co_await runMenuAction(id);
  }
}

QSet<QString> TillDoors::ownPermissionOff(const QList<MenuAction>& tiles) const {
  QSet<QString> off;
  for (const MenuAction& tile : tiles) {
    // Tiles without the own-permission mark, or without an action to test, never enter the set,
    // whatever the signed-in person may do.
    if (!tile.ownPermissionOnly || !tile.action) continue;
    if (!_with.approvals.mayDo(*tile.action)) off << tile.id;
  }
  return off;
}

QList<MenuAction> TillDoors::menuContents() const {
  const bool training = _with.session.training();
  const std::optional<PosTemplate> layout = _with.session.layout();
  const QList<TillAction> quick = _with.session.quickKeyActions();
  // Without a layout no paid keys are reported as on screen, so none can cause a menu tile to be
  // hidden.
  const PaidKeysOnScreen keys = layout ? paidKeysOnScreen(*layout, quick) : PaidKeysOnScreen{};
  // Until the rules are first read the Z is offered; choosing it reads them.
  const bool zOffered = _with.zRules.cached().value_or(ZRules{}).offered();
  const QSet<QString> hidden = menuHiddenIds(switchedOffIds(_settings(), training), zOffered, keys);
  return menuTiles(extraMenuTiles(training), layout ? layout->menu : defaultMenu(), hidden);
}

QCoro::Task<void> TillDoors::menu() {
  if (_refuseWhileSelling()) co_return;
  // Taken before the refresh and used for both the tiles and the switched-off set, so the two
  // agree for the whole of this opening.
  const QList<MenuAction> tiles = menuContents();
  // This opening uses the rules cached before; the next one sees the reload.
  _with.zRules.refresh();
  if (!_mounted()) co_return;
  const QSet<QString> off = ownPermissionOff(tiles);
  const std::optional<QString> chosen = co_await _with.questions.menu(tiles, off);
  if (_stopped(chosen.has_value())) co_return;
  co_await runMenuAction(*chosen);
}

QCoro::Task<void> TillDoors::_zRead() {
  // Awaits the current rules and tests them again, because the menu may have offered the tile from
  // cached rules or from none at all.
  const ZRules rules = co_await _owner.shift().zRulesNow();
  if (!_mounted()) co_return;
  if (!rules.offered()) {
    _refuse(rules.why.value_or(closeFromBackOfficeWords()), ToastKind::info);
    co_return;
  }
  co_await _owner.shift().closeTill();
}

// Works in three stages: the refusal while selling, then ids whose flow is started straight away,
// then entries that pass the approval gate. An id handled above the gate returns before reaching
// it, so its own flow has to ask for any approval it needs.
QCoro::Task<void> TillDoors::runMenuAction(QString id) {
  static const QSet<QString> whileSelling{QStringLiteral("refund"), QStringLiteral("paid-out"),
                                          QStringLiteral("receipt-history"), QStringLiteral("reprint"),
                                          QStringLiteral("find-receipt")};
  // The order of the test matters: _refuseWhileSelling also does the refusing, so it must be
  // called only for ids in the set. Paid in, for one, is not in it and goes on.
  if (whileSelling.contains(id) && _refuseWhileSelling()) co_return;

  CashActions& cash = _owner.cash();
  if (id == u"refund") co_return co_await _owner.sale().refund();
  if (id == u"z-read") co_return co_await _zRead();
  if (id == u"paid-out") co_return co_await cash.cash(CashMovementType::paidOut);
  if (id == u"paid-in") co_return co_await cash.cash(CashMovementType::paidIn);
  if (id == u"float-top-up") co_return co_await cash.cash(CashMovementType::floatTopUp);
  if (id == u"safe-drop") co_return co_await cash.cash(CashMovementType::safeDrop);
  if (id == u"price-check") co_return co_await _productCheck(ProductCheckWay::selectedLine);
  if (id == u"change-cashier") co_return co_await _owner.shift().changeCashier();
  if (id == u"wastage") co_return co_await _owner.wastage().startWastage();
  if (id == u"reconcile") co_return co_await _backOffice();
  if (id == u"training-mode") {
    if (_places.wastage.value()) {
      _refuse(QStringLiteral("Finish wastage first"));
      co_return;
    }
    co_await _with.training.startTraining();
    if (_mounted()) _refocus();
    co_return;
  }
  if (id == u"exit-training" || id == u"getting-started") {
    if (id == u"exit-training")
      co_await _with.training.exitTraining();
    else
      co_await _with.doors.gettingStarted();
    if (_mounted()) _refocus();
    co_return;
  }
  if (id == u"reprint") {
    co_await _with.doors.reprintLast();
    _refocus();
    co_return;
  }

  const std::optional<MenuAction> entry = menuActionById(id);
  // An id that is no menu entry and was not matched above is dropped without a message.
  if (!entry) co_return;
  // Entries whose own steps ask no approval are gated here; a no sale asks its own.
  if (entry->action && *entry->action != u"noSale") {
    const std::optional<StaffMember> approver = co_await _approve(*entry->action);
    if (_stopped(approver.has_value())) co_return;
  }
  if (id == u"lock") {
    _with.doors.lockTill();
    co_return;
  }
  if (id == u"x-read") co_return co_await _owner.shift().xReport();
  if (id == u"no-sale") co_return co_await _owner.sale().noSale();
  if (id == u"find-receipt") {
    std::optional<SaleRecord> sale;
    // The approval may have outlasted the screen, so the search starts only if it is still there.
    // With no receipt found, control falls to the refocus at the end; a found one is handed to the
    // refund, which starts from that sale.
    if (_mounted()) sale = co_await _with.refunds.findReceipt();
    if (sale && _mounted()) co_return co_await _owner.sale().refund(sale);
  } else if (_mounted()) {
    // An entry that matches none of these ids ends in the last branch, which names it by its
    // title. A new menu entry therefore needs a branch here before it does anything else.
    if (id == u"receipt-history")
      co_await _with.doors.receiptHistory();
    else if (id == u"hardware")
      co_await _with.doors.hardwareCheck();
    else if (id == u"contact-support")
      co_await _with.support.contactSupport();
    else if (id == u"remote-support")
      co_await _with.doors.remoteSupport();
    else
      _with.planned.sayPlanned(entry->title);
  }
  if (_mounted()) _refocus();
}
