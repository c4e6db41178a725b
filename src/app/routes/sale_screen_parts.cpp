/*
 * Builds the sale screen out of the session: it makes the controllers the screen shows, gives them
 * small adapters that read the provider container, and wires their signals together. The
 * constructor makes the till actions first, because several later parts take the actions or
 * objects built on them. Taps and scans arrive as signals and mostly become coroutine tasks run
 * through runReported. Dialogs opened here need the item that attach stores; attach also starts
 * the listeners and a card payment left waiting. Shared providers go into _kept, since many slots
 * capture them as raw pointers.
 */
#include "app/routes/sale_screen_parts.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/exit/exit_till.h"
#include "app/exit/till_close_guard.h"
#include "app/idle/idle_lock.h"
#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/quick_keys/cashback_key_facts.h"
#include "app/quick_keys/quick_key_items.h"
#include "app/routes/price_check_steps.h"
#include "app/routes/product_check_steps.h"
#include "app/routes/quick_add_parts.h"
#include "app/routes/screen_controllers.h"
#include "app/routes/screen_keyed_prices.h"
#include "app/routes/screen_parts_session.h"
#include "app/routes/session_sale_screen.h"
#include "app/routes/till_action_steps.h"
#include "app/session/day_end_providers.h"
#include "app/session/device_providers.h"
#include "app/session/hardware_check_inputs.h"
#include "app/session/idle_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "app/session/support_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/data/prk_repository.h"
#include "features/hardware/presentation/hardware_check_controller.h"
#include "features/payment/presentation/card_news.h"
#include "features/payment/presentation/card_window.h"
#include "features/payment/presentation/cashback_question.h"
#include "features/receipt/presentation/printing/slip_dialog.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/product_lookups.h"
#include "features/sale_ops/presentation/hold/basket_reason_dialog.h"
#include "features/sale_ops/presentation/hold/till_menu_dialogs.h"
#include "features/sale_ops/presentation/left_open/left_open_panel.h"
#include "features/sale_ops/presentation/not_saved/sale_not_saved.h"
#include "features/sale_ops/presentation/payment/finish_sale.h"
#include "features/sale_ops/presentation/payment/missing_price.h"
#include "features/sale_ops/presentation/quick_add/quick_add_dialog.h"
#include "features/sale_ops/presentation/recall/recall_dialog.h"
#include "features/sale_ops/presentation/refund/refund_dialog.h"
#include "features/sale_ops/presentation/warnings/safe_drop_warning.h"
#include "features/sale_screen/domain/actions/till_action_rules.h"
#include "features/sale_screen/domain/actions/wastage_mode.h"
#include "features/sale_screen/domain/scan/keyed_input.h"
#include "features/sale_screen/presentation/actions/till_action_bar_controller.h"
#include "features/sale_screen/presentation/actions/till_menu_controller.h"
#include "features/sale_screen/presentation/classic/counter_session.h"
#include "features/sale_screen/presentation/classic/orvik_counter.h"
#include "features/sale_screen/presentation/customer/customer_search_bar.h"
#include "features/sale_screen/presentation/customer/new_customer_dialog.h"
#include "features/sale_screen/presentation/customer/staff_buyer_dialog.h"
#include "features/sale_screen/presentation/items/action_keys.h"
#include "features/sale_screen/presentation/items/line_editor.h"
#include "features/sale_screen/presentation/items/pay_keys_panel.h"
#include "features/sale_screen/presentation/items/product_pages.h"
#include "features/sale_screen/presentation/items/sale_layout_model.h"
#include "features/sale_screen/presentation/items/till_profile.h"
#include "features/sale_screen/presentation/items/till_status.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/presentation/screen/z_due_panel.h"
#include "features/sale_screen/session/closed_by_store_z_watch.h"
#include "features/sale_screen/session/planned_steps.h"
#include "features/sale_screen/session/prk_scanner.h"
#include "features/sale_screen/session/screen_listeners.h"
#include "features/sale_screen/session/till_actions.h"
#include "features/shift/presentation/cash_reason_picker.h"
#include "features/shift/presentation/change_cashier_controller.h"
#include "features/shift/presentation/reason_picker.h"
#include "features/stock/data/stock_repository.h"
#include "features/sync/data/unsent_reader.h"
#include "features/sync/presentation/sales_not_sent_controller.h"
#include "keelson/errors.h"
#include "keelson/pos_template/layout_checks.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/planned_step.h"

namespace {

// Runs an action started from the screen; a failure is reported, never thrown
// into the event loop.
void runReported(QObject* context, QCoro::Task<> task, QString phrase) {
  // This lambda has no captures and takes the task and phrase as parameters, which move into the
  // coroutine's own frame. Captures would live in the closure, and that is gone as soon as
  // runReported returns, while the task may still be waiting.
  auto run = [](QCoro::Task<> task, QString phrase) -> QCoro::Task<> {
    try {
      // QCoro tasks start at once, so the action has already run to its first wait when it gets
      // here. An exception from that early part is stored in the task and comes out at this
      // co_await, inside the try.
      co_await std::move(task);
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, phrase);
    }
  };
  // The context only guards the empty callback: when it is destroyed, the task itself still runs
  // on. That is why coroutines such as createCustomer and quickAdd test a QPointer after a wait
  // before they touch the screen again.
  QCoro::connect(run(std::move(task), std::move(phrase)), context, [] {});
}

// The layout's quick-key pages with their products read from the catalogue,
// handed to the pages once all are in.
QCoro::Task<> feedQuickKeys(QPointer<ProductPages> target, QPointer<OrvikCounter> counter, QList<QuickKeyPage> pages,
                            QuickKeyState state, std::shared_ptr<CatalogueRepository> catalogue) {
  // Products are gathered by id across the pages, so keys for A, B and A cost two reads when both
  // are found. An id the catalogue lacks is not stored, and a second key for it asks again.
  QHash<QString, Product> products;
  for (const QuickKeyPage& page : pages) {
    for (const QuickKey& key : page.keys) {
      if (key.kind != QuickKeyKind::product || products.contains(key.refId)) continue;
      // Each read may suspend. The pages and the state are therefore taken by value: the caller's
      // own are locals of a slot that has returned by the time the answer comes.
      const std::optional<Product> product = co_await catalogue->productById(key.refId);
      if (product) products.insert(key.refId, *product);
    }
  }
  // The pages may have been destroyed during the reads. The counter is tested apart at the end, as
  // the keys still go to the pages when there is no counter.
  if (!target) co_return;
  // The tiles below are built without waiting, so the state gets a lookup into the finished hash.
  // The closure holds its own copy of the hash, and an id that was not found answers none.
  state.product = [products](const QString& id) -> std::optional<Product> {
    const auto found = products.constFind(id);
    return found == products.constEnd() ? std::nullopt : std::optional<Product>(*found);
  };
  QList<QList<QuickKeyTile>> keys;
  // One list of tiles is added for each page, even when the page yields no tiles, so a page keeps
  // its position in the outer list.
  for (const QuickKeyPage& page : pages) {
    QList<QuickKeyTile> tiles;
    for (const QuickKeyItem& item : quickKeyItems(page, state)) {
      QuickKeyTile tile{item.key, item.product, item.department};
      if (item.key.kind == QuickKeyKind::cashback) tile.cashbackPence = state.paymentCashbackPence;
      tiles << tile;
    }
    keys << tiles;
  }
  target->setQuickKeyPages(keys);
  if (counter) counter->setQuickKeyPages(keys);
}

// The shop's name for vouchers on the pay keys; none where this till hides them.
std::optional<QString> shownVoucherName(const ShiftReasonLists& reasons) {
  // Hiding comes first: a till that hides vouchers answers none even where the shop has named
  // them. The counter and the layout's own pay keys both ask through here, so they agree.
  if (reasons.hiddenTenders().contains(TenderKind::voucher)) return std::nullopt;
  return reasons.voucherTender().name;
}

// The ids of the actions the shop's settings switch off, sorted.
QStringList sortedActionsOff(const TillSettingsHolder& settings) {
  // Settings that are not loaded yet go through settingsOrFallback. A QSet has no fixed order, so
  // sorting makes equal sets give equal lists.
  const QSet<QString> off = switchedOffIds(settingsOrFallback(settings.value()), false);
  QStringList ids(off.cbegin(), off.cend());
  ids.sort();
  return ids;
}

// What the Z-due panel reads of the session.
class SessionZDueFacts final : public ZDueFacts {
 public:
  // `rulesShown` holds the Z rules while the panel is on show.
  SessionZDueFacts(ProviderContainer& container, const std::shared_ptr<ZRulesWatch>& rulesShown)
      : _container(container), _rulesShown(rulesShown) {}

  // These facts are read from the container at each call and no copy is kept, so a change reaches
  // the panel only when it asks again. For that, buildZDue makes the panel follow the sources.
  [[nodiscard]] bool zDue() const override { return _container.read(zDueProvider)->value(); }
  [[nodiscard]] bool basketEmpty() const override { return _container.read(basketProvider)->empty(); }
  [[nodiscard]] bool saving() const override { return _container.read(paymentProvider)->state().saving; }
  [[nodiscard]] bool wastage() const override { return _container.read(wastageProvider)->value().has_value(); }
  [[nodiscard]] std::optional<Shift> shift() const override { return _container.read(currentShiftProvider)->value(); }
  [[nodiscard]] std::optional<int> tillNumber() const override {
    const std::optional<TillIdentity>& till = _container.read(tillIdentityProvider)->value();
    return till ? std::optional<int>(till->tillNumber) : std::nullopt;
  }
  // May run until the rules arrive.
  [[nodiscard]] ZRules rules() const override {
    // _rulesShown refers to the parts' own pointer, so this sees followZDue set and clear it. With
    // no watch, or a watch that has no answer yet, default rules are returned instead of waiting.
    if (!_rulesShown || !_rulesShown->value()) return ZRules{};
    return *_rulesShown->value();
  }
  [[nodiscard]] bool mayCloseTill() const override {
    return _container.read(actionGuardProvider)->mayDo(PosAction::closeTill);
  }

 private:
  ProviderContainer& _container;
  const std::shared_ptr<ZRulesWatch>& _rulesShown;
};

}  // namespace

// What the layout's own pay keys and action keys read of the session, and
// where the action keys' actions and the quick keys' cashback key run.
class SessionLayoutKeys final : public PayKeysPanel::Facts, public ActionKeys::Session, public CashbackKey {
 public:
  SessionLayoutKeys(ProviderContainer& container, TillActions* actions) : _container(container), _actions(actions) {}

  [[nodiscard]] bool wastage() const override { return _container.read(wastageProvider)->value().has_value(); }
  [[nodiscard]] bool cardPossible() const override { return _container.read(tillDevicesProvider)->cardActive(); }
  [[nodiscard]] std::optional<QString> voucherName() const override {
    return shownVoucherName(*_container.read(shiftReasonListsProvider));
  }
  // No short-change warning shows over the layout's own pay keys yet.
  [[nodiscard]] bool shortfall() const override { return false; }

  [[nodiscard]] bool anyOnHold() const override { return _container.read(anyOnHoldProvider)->value(); }
  QCoro::Task<> run(TillAction action, std::optional<QString> keyLabel) override {
    // _actions is a QPointer and reads null once the till actions are destroyed; the key then does
    // nothing.
    if (!_actions) co_return;
    auto running = _actions->doors().runAction(action, std::move(keyLabel));
    co_await std::move(running);
  }
  void quickCashback() override {
    // The quick key makes a plain call and waits for nothing, so the task is started here and its
    // failure reported. By contrast, run above hands its task back to the caller.
    if (_actions) runReported(_actions, _actions->charging().quickCashback(), QStringLiteral("cashback key"));
  }

 private:
  ProviderContainer& _container;
  QPointer<TillActions> _actions;
};

// The open shift and the shop's Z rules, as the day's reminders read them.
class SessionZReminderFacts final : public ZReminderFacts {
 public:
  // Takes shares of the three notifiers once and asks them for their value at each call, so a
  // shift opened later is seen without making this object again.
  explicit SessionZReminderFacts(ProviderContainer& container)
      : _shift(container.read(currentShiftProvider)),
        _closeMinute(container.read(zCloseMinuteProvider)),
        _everyDay(container.read(zDueLockProvider)) {}

  [[nodiscard]] std::optional<Shift> openShift() const override { return _shift->value(); }
  [[nodiscard]] std::optional<int> closeMinute() const override { return _closeMinute->value(); }
  [[nodiscard]] bool zEveryDay() const override { return _everyDay->value(); }

 private:
  std::shared_ptr<ValueNotifierOf<std::optional<Shift>>> _shift;
  std::shared_ptr<ValueNotifierOf<std::optional<int>>> _closeMinute;
  std::shared_ptr<ValueNotifierOf<bool>> _everyDay;
};

// The sale screen as the session shows it: dialogs open over the attached
// screen item, and a card payment the till stopped in the middle of is
// finished once the open sale is back, in the card window over the screen.
class PartsScreenHost final : public SaleScreenHost {
 public:
  explicit PartsScreenHost(SaleScreenParts& parts) : _parts(parts) {}

  [[nodiscard]] bool asksOverScreen() const override { return true; }
  // Null until attach has stored an item, and null again once that item is destroyed.
  [[nodiscard]] QQuickItem* over() const override { return _parts._item.data(); }
  QCoro::Task<> resumeWaitingCard() override {
    // The open sale can be back before the screen item is attached; the card
    // window then waits for it.
    if (!_parts._item || !_parts._item->window()) {
      // The flag is set before resumeWhenShown is called, because that method clears it when it
      // goes ahead. With no item at all, attach finds the flag later; with an item but no window,
      // resumeWhenShown waits for the window.
      _parts._resumeOnAttach = true;
      if (_parts._item) _parts.resumeWhenShown();
      co_return;
    }
    // The leading :: picks the free function; the plain name would find this method, which takes
    // no arguments.
    co_await ::resumeWaitingCard(_parts._container, _parts._item.data());
  }

 private:
  SaleScreenParts& _parts;
};

// A receipt scanned into the product box opens its refund, and wastage
// mode's keys record or stop it, through the screen's till actions.
class PartsModeKeys final : public ReceiptScans, public WastageKeys {
 public:
  explicit PartsModeKeys(SaleScreenParts& parts) : _parts(parts) {}

  void receiptScanned(QString code) override {
    // The actions are looked up through the parts at the time of the scan and not in the
    // constructor, because this object is made before buildActions has run.
    runReported(&_parts, _parts._actions->sale().refundFromReceipt(std::move(code)), QStringLiteral("receipt scan"));
  }
  void recordWastage() override {
    runReported(&_parts, _parts._actions->wastage().recordWastage(), QStringLiteral("record wastage"));
  }
  void stopWastage() override {
    runReported(&_parts, _parts._actions->wastage().stopWastage(), QStringLiteral("stop wastage"));
  }

 private:
  SaleScreenParts& _parts;
};

// What the customer box reads of the session, and the staff purchase check
// it opens over the screen.
class SessionCustomerBox final : public CustomerBoxSession, public StaffBuyerCheck {
 public:
  explicit SessionCustomerBox(SaleScreenParts& parts)
      : _parts(parts),
        _staff(parts._container.read(currentStaffProvider)),
        _payment(parts._container.read(paymentProvider)) {}

  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return _staff->value(); }
  [[nodiscard]] bool paymentStarted() const override { return _payment->state().tendersTaken(); }

  QCoro::Task<bool> confirmStaffBuyer(StaffMember buyer) override {
    // Copied as a QPointer and tested: without a screen to ask on, the buyer is not confirmed.
    const QPointer<QQuickItem> over = _parts._item;
    if (!over) co_return false;
    ProviderContainer& c = _parts._container;
    const auto identity = c.read(tillIdentityProvider);
    const QString siteId = identity->value() ? identity->value()->site.id : QString();
    // The check reads the signed-in person through this object, so the object has to stay alive
    // while the dialog is open. The parts own it as _customerBox.
    StaffBuyerServices check{.staff = c.read(staffRepositoryProvider), .person = *this, .siteId = siteId};
    auto confirming = ::confirmStaffBuyer(over.data(), std::move(check), std::move(buyer));
    co_return co_await confirming;
  }

 private:
  SaleScreenParts& _parts;
  std::shared_ptr<ValueNotifierOf<std::optional<StaffMember>>> _staff;
  std::shared_ptr<PaymentController> _payment;
};

// What the orvik counter reads of the session as it draws.
class SessionCounterFacts final : public CounterKeyFacts, public CounterSaleFacts, public CounterStatusSource {
 public:
  explicit SessionCounterFacts(ProviderContainer& container) : _container(container) {}

  [[nodiscard]] bool cardPossible() const override { return _container.read(tillDevicesProvider)->cardActive(); }
  [[nodiscard]] std::optional<QString> voucherName() const override {
    return shownVoucherName(*_container.read(shiftReasonListsProvider));
  }
  [[nodiscard]] bool refundsOn() const override {
    const auto settings = _container.read(tillSettingsProvider);
    // Settings that are not loaded yet count as refunds on; refunds are off only when loaded
    // settings say so.
    return !settings->value() || settings->value()->refundsEnabled;
  }
  [[nodiscard]] QStringList actionsOff() const override {
    return sortedActionsOff(*_container.read(tillSettingsProvider));
  }
  [[nodiscard]] bool heldSales() const override { return _container.read(anyOnHoldProvider)->value(); }

  [[nodiscard]] bool paymentWindowOpen() const override { return _container.read(paymentWindowOpenProvider)->value(); }
  // The counter's lines keep the shop's own colours for a member on this till.
  [[nodiscard]] bool memberForm() const override { return false; }
  [[nodiscard]] std::optional<std::int64_t> winnings() const override {
    const std::int64_t pence = _container.read(winningsProvider)->value();
    // Zero and negative winnings count as none: 250 pence comes back as 250, while 0 gives no
    // value. The credit below is returned as it stands.
    if (pence <= 0) return std::nullopt;
    return pence;
  }
  [[nodiscard]] std::int64_t winningsCredit() const override {
    return _container.read(winningsCreditProvider)->value();
  }

  [[nodiscard]] OrvikStatusFacts statusFacts() const override {
    ProviderContainer& c = _container;
    OrvikStatusFacts facts;
    if (const std::optional<TillIdentity>& till = c.read(tillIdentityProvider)->value()) {
      // The site's own name is preferred, and the organisation's name is used when that is empty.
      // Without an identity the name, number and training flag keep the defaults of
      // OrvikStatusFacts; a missing shift or staff member likewise leaves its field as it was.
      facts.shopName = till->site.name.isEmpty() ? till->organisationName : till->site.name;
      facts.tillNumber = QString::number(till->tillNumber);
      facts.training = till->training;
    }
    if (const std::optional<Shift>& shift = c.read(currentShiftProvider)->value()) facts.shiftStart = shift->openedAt;
    if (const std::optional<StaffMember>& staff = c.read(currentStaffProvider)->value()) facts.staffName = staff->name;
    facts.now = c.read(tillClockProvider)->value();
    facts.printerSwitchShown = c.read(printerSwitchShownProvider)->value();
    facts.printerOn = c.read(printerSwitchProvider)->on();
    return facts;
  }

 private:
  ProviderContainer& _container;
};

// The windows the pay keys open over the screen: the card window, and the
// price of a line that waits for one.
class ScreenPayWindows final : public CounterPayments {
 public:
  explicit ScreenPayWindows(SaleScreenParts& parts) : _parts(parts) {}

  QCoro::Task<> payByCard() override {
    const QPointer<QQuickItem> over = _parts._item;
    // The card window needs an item to open over, so before attach or after the item is gone the
    // request ends here.
    if (!over) co_return;
    co_await payByCardOn(_parts._container, over.data());
  }

  QCoro::Task<> askLinePrice(QString lineId) override {
    const QPointer<QQuickItem> over = _parts._item;
    if (!over) co_return;
    // Held by the question until it ends, whatever becomes of the screen.
    auto prices = ScreenKeyedPrices::make(_parts._container, _parts._screen);
    co_await prices->askLinePrice(over.data(), std::move(lineId));
  }

 private:
  SaleScreenParts& _parts;
};

SaleScreenParts::SaleScreenParts(ProviderContainer& container, QObject* parent)
    : QObject(parent), _container(container) {
  // Wastage mode is the session's, so the open sale knows goods are written off.
  _wastage = container.read(wastageProvider);
  // The host and the mode keys come before the screen controller because it is given both. They
  // point back to these parts while most members are still unset, so they read those members when
  // called and not while being made.
  _host = std::make_unique<PartsScreenHost>(*this);
  _modeKeys = std::make_unique<PartsModeKeys>(*this);
  const SaleScreenModes modes{.receipts = *_modeKeys, .wastageKeys = *_modeKeys};
  // The factory returns a plain QObject. It has to be a SaleScreenController: for another type the
  // cast gives null, and the lines below use _screen without a test.
  _screen = qobject_cast<SaleScreenController*>(makeSaleScreenController(container, this, *_host, modes));
  _partsSession = std::make_unique<ScreenPartsSession>(container, _screen, _item);
  // A paid sale that did not save holds the till until it saves or staff
  // close it.
  auto payment = container.read(paymentProvider);
  // The controller on the next line works on the payment object itself and not on a shared
  // pointer, so a share is kept here.
  _kept.push_back(payment);
  _notSaved = new SaleNotSavedController(*payment, this);
  auto openShift = container.read(currentShiftProvider);
  _kept.push_back(openShift);
  _closedByZ = new ClosedByStoreZWatch(*openShift, container.read(shiftRepositoryProvider), this);
  // The order of these calls matters. buildActions sets _actions, which buildLayoutBody hands to
  // the counter steps and the layout keys. buildLayoutBody in turn sets _keysSession and _counter,
  // which buildPages needs for the product pages and the first feed of the quick keys. A call
  // moved ahead of one it depends on would work with a null pointer.
  buildActions();
  buildLayoutBody();
  buildZDue();
  buildPages();
  buildProfile();
  buildLineEditor();
  buildLeftOpenPanel();
  buildCustomerBar();
  // The closure asks the notifier at each call, so the bar gets the held state of the moment. It
  // holds its own share of the notifier, and the connection to refresh further down tells the bar
  // when to ask again.
  _bar = new TillActionBarController(
      *_actions, [held = container.read(anyOnHoldProvider)] { return held->value(); }, this);
  _kept.push_back(container.read(anyOnHoldProvider));
  // The screen's Charge and the bar's entries follow the sale.
  connect(_screen, &SaleScreenController::chargeWanted, this,
          [this] { runReported(this, _actions->charging().charge(), QStringLiteral("charge the sale")); });
  auto basket = container.read(basketProvider);
  connect(basket.get(), &BasketNotifier::changed, _bar, &TillActionBarController::refresh);
  // An unknown barcode goes to the product check, which may find it and add
  // it; typed words that match nothing go to quick add. Either way what is
  // made is sold.
  _productCheck = std::make_unique<ScreenProductCheck>(ScreenPlace(*this));
  // One product check object serves the whole life of these parts, so codes scanned while a check
  // is open gather in the same object and are not spread over several.
  connect(_screen, &SaleScreenController::quickAddWanted, this, [this](const QString& code, bool asBarcode) {
    if (asBarcode)
      runReported(this, _productCheck->checkUnknown(code), QStringLiteral("product check"));
    else
      runReported(this, quickAdd(code, asBarcode), QStringLiteral("quick add"));
  });
  connect(container.read(anyOnHoldProvider).get(), &ValueNotifier::changed, _bar, &TillActionBarController::refresh);
  connect(_actions, &TillActions::toast, _screen,
          [this](const QString& message, ToastKind kind, bool always) { _screen->toast(message, kind, always); });
  connect(_actions, &TillActions::refocus, _screen, [this] { _screen->refocus(); });
  // A remote-support request is offered once the sale is empty, and the
  // end of a session that ended by itself is told once on this screen.
  auto remote = container.read(remoteSupportProvider);
  auto remoteEnded = container.read(remoteSupportEndedProvider);
  _kept.insert(_kept.end(), {remote, remoteEnded});
  const auto askRemote = [this] {
    runReported(this, _actions->shift().askRemoteSupport(), QStringLiteral("remote support"));
  };
  connect(remote.get(), &RemoteSupportController::stateChanged, this, askRemote);
  connect(basket.get(), &BasketNotifier::changed, this, askRemote);
  const auto tellEnded = [this, ended = remoteEnded.get()] {
    // The text is copied out before the notifier is cleared. Clearing may raise changed and call
    // this again; that call finds no message and returns, so one ended session gives one toast.
    const std::optional<QString> message = ended->value();
    if (!message) return;
    ended->set(std::nullopt);
    _screen->toast(*message, ToastKind::info, true);
  };
  connect(remoteEnded.get(), &ValueNotifier::changed, this, tellEnded);
  // Called once by hand, because a session that ended before these parts were made raised its
  // signal when nothing here was connected.
  tellEnded();
  connect(_actions, &TillActions::overlayToast, _screen,
          [this](const QString& message, ToastKind kind) { _screen->toast(message, kind, false); });
  // The session's sounds ring with the reminder and get the card sound ready.
  auto sounds = container.read(sessionSoundsProvider);
  _kept.push_back(sounds);
  connect(_actions, &TillActions::zReminderSound, sounds.get(), &SessionSounds::zReminder);
}

SaleScreenParts::~SaleScreenParts() = default;

QObject* SaleScreenParts::screen() const { return _screen; }
QObject* SaleScreenParts::actionBar() const { return _bar; }
QObject* SaleScreenParts::pages() const { return _pages; }
QObject* SaleScreenParts::notSaved() const { return _notSaved; }
QObject* SaleScreenParts::leftOpen() const { return _leftOpen; }
QObject* SaleScreenParts::layoutModel() const { return _layoutModel; }
QObject* SaleScreenParts::counter() const { return _counter; }
QObject* SaleScreenParts::payKeys() const { return _payKeys; }
QObject* SaleScreenParts::status() const { return _status; }
QObject* SaleScreenParts::profile() const { return _profile; }

void SaleScreenParts::buildProfile() {
  // followedProfile captures both objects as raw pointers in its feed, so their shares are put
  // into _kept first.
  _kept.insert(_kept.end(), {_container.read(currentStaffProvider), _container.read(syncStatusProvider)});
  _profile = followedProfile(this);
}

TillProfile* SaleScreenParts::followedProfile(QObject* parent) {
  auto* profile = new TillProfile(parent);
  auto staff = _container.read(currentStaffProvider);
  auto sync = _container.read(syncStatusProvider);
  // The profile holds only what this feed gives it. It is also the context of the two connections
  // that call the feed, so they end when the profile is destroyed and the captured pointer is not
  // used after that.
  const auto feed = [profile, staff = staff.get(), sync = sync.get()] {
    profile->setPerson(staff->value());
    profile->setLink(sync->online(), sync->unsent(), sync->mayToggleOnline());
  };
  feed();
  connect(staff.get(), &ValueNotifier::changed, profile, feed);
  connect(sync.get(), &SyncStatusNotifier::statusChanged, profile, feed);
  // The switch acts on the sync notifier and not on the profile, which shows the new state only
  // once statusChanged has fed it back. What staff see is thus the state the notifier reports, not
  // the one they asked for.
  connect(profile, &TillProfile::linkSwitchAsked, sync.get(), &SyncStatusNotifier::toggleOnline);
  return profile;
}

QObject* SaleScreenParts::customerBar() const { return _customerBar; }
QObject* SaleScreenParts::actionKeys() const { return _actionKeys; }

void SaleScreenParts::buildLayoutBody() {
  ProviderContainer& c = _container;
  auto layout = c.read(activeTemplateProvider);
  auto departments = c.read(departmentsProvider);
  auto basket = c.read(basketProvider);
  auto payment = c.read(paymentProvider);
  auto cashLines = c.read(cashLinesProvider);
  auto selected = c.read(cashLineSelectedProvider);
  auto endedOnShow = c.read(saleEndedOnShowProvider);
  auto devices = c.read(tillDevicesProvider);
  auto reasons = c.read(shiftReasonListsProvider);
  auto settings = c.read(tillSettingsProvider);
  auto windowOpen = c.read(paymentWindowOpenProvider);
  auto held = c.read(anyOnHoldProvider);
  auto winnings = c.read(winningsProvider);
  auto credit = c.read(winningsCreditProvider);
  auto identity = c.read(tillIdentityProvider);
  auto shift = c.read(currentShiftProvider);
  auto staff = c.read(currentStaffProvider);
  auto clock = c.read(tillClockProvider);
  auto printer = c.read(printerSwitchProvider);
  auto printerShown = c.read(printerSwitchShownProvider);
  auto lights = c.read(statusLightsProvider);
  // The slots below capture many of these as raw pointers, and the counter works on several of the
  // objects directly. A share of each in _kept keeps them alive for as long as these parts exist,
  // whatever else lets go of them.
  _kept.insert(_kept.end(), {layout,   departments, basket,   payment,    cashLines, selected,     endedOnShow,
                             devices,  reasons,     settings, windowOpen, held,      winnings,     credit,
                             identity, shift,       staff,    clock,      printer,   printerShown, lights});

  const QPointer<SaleScreenParts> self(this);
  // The steps, the facts and the pay windows come before the counter because its inputs refer to
  // them. One facts object answers for the keys, the sale's figures and the status line.
  _counterSteps = std::make_unique<TillActionsCounterSteps>(_actions);
  _counterFacts = std::make_unique<SessionCounterFacts>(c);
  _payWindows = std::make_unique<ScreenPayWindows>(*this);
  _counter = new OrvikCounter(OrvikCounter::Inputs{.screen = *_screen,
                                                   .basket = *basket,
                                                   .payment = *payment,
                                                   .cashLines = *cashLines,
                                                   .cashLineSelected = *selected,
                                                   .endedOnShow = *endedOnShow,
                                                   .keys = *_counterFacts,
                                                   .sale = *_counterFacts,
                                                   .status = *_counterFacts,
                                                   .steps = *_counterSteps,
                                                   .payments = *_payWindows},
                              this);

  // The same object stands behind the pay keys, the action keys and, in buildPages, the product
  // pages. It takes _actions as it is now, so buildActions must have run.
  _keysSession = std::make_unique<SessionLayoutKeys>(c, _actions);
  _payKeys = new PayKeysPanel(PayKeysPanel::Inputs{payment.get(), basket.get()}, *_keysSession, this);
  connect(_payKeys, &PayKeysPanel::cardRequested, this,
          [this] { runReported(this, _payWindows->payByCard(), QStringLiteral("pay by card")); });
  connect(_payKeys, &PayKeysPanel::priceAsked, this, [this, basket] {
    ScreenPayWindows* payments = _payWindows.get();
    AskLinePrice ask = [payments](QString lineId) { return payments->askLinePrice(std::move(lineId)); };
    // The basket and the question are parameters, so the coroutine's frame owns them. The closure
    // itself is a local of this slot and is gone while staff are still keying the price.
    auto asking = [](std::shared_ptr<BasketNotifier> basket, AskLinePrice ask) -> QCoro::Task<> {
      co_await askMissingPrice(*basket, std::move(ask));
    };
    runReported(this, asking(basket, std::move(ask)), QStringLiteral("ask the price"));
  });
  _status = new TillStatus(lights.get(), this);
  // The link to the cloud, and what waits to be sent behind a tap on it.
  auto sync = c.read(syncStatusProvider);
  auto unsent = c.read(unsentReaderProvider);
  _kept.insert(_kept.end(), {sync, unsent});
  // The link and the sync problem are passed as two flags, because a till can be online and still
  // have a problem with what it sends.
  const auto feedCloud = [this, sync = sync.get()] {
    _status->setCloud(sync->online(), sync->status().problem.has_value());
  };
  // A pattern the build methods repeat: the feed is called once for the value already there and
  // then connected, since the signal tells only of later changes. Without the first call the part
  // would keep its defaults until something changed.
  feedCloud();
  connect(sync.get(), &SyncStatusNotifier::statusChanged, _status, feedCloud);
  // The dialog is handed the sync and unsent objects themselves and not the shared pointers, so
  // the closure holds shares of both. A tap with no screen item does nothing.
  connect(_status, &TillStatus::cloudTapped, this, [self, sync, unsent] {
    if (!self || !self->_item) return;
    runReported(self.data(), showSalesNotSentDialog(self->_item.data(), *sync, *unsent),
                QStringLiteral("show the sales not sent"));
  });
  _layoutModel = new SaleLayoutModel(this);
  _actionKeys = new ActionKeys(*_keysSession, this);
  connect(held.get(), &ValueNotifier::changed, _actionKeys, &ActionKeys::refresh);
  connect(_wastage.get(), &ValueNotifier::changed, _actionKeys, &ActionKeys::refresh);

  // The layout in force, without the pay keys of the tenders hidden on this
  // till (their neighbours take the room); nothing is dropped until the
  // hidden tenders are read.
  const auto follow = [this, layout = layout.get(), reasons = reasons.get()] {
    // The layout model, the counter and the action keys get the same reduced layout, so they agree
    // on what is there: with vouchers hidden, the voucher pay key is missing from all three. The
    // reduction starts from the full layout each time, so a tender that is shown again gets its
    // key back.
    const PosTemplate shown =
        reasons->hiddenTendersLoaded() ? withoutTenders(layout->value(), reasons->hiddenTenders()) : layout->value();
    _layoutModel->setLayout(shown);
    _counter->setLayout(shown);
    _actionKeys->setLayout(shown);
  };
  follow();
  connect(layout.get(), &ValueNotifier::changed, this, follow);
  connect(reasons.get(), &ShiftReasonLists::hiddenTendersChanged, this, follow);
  // The customer display's presence widens what the status icons need.
  auto display = c.read(customerDisplayPresentProvider);
  _kept.push_back(display);
  const auto followDisplay = [this, display = display.get()] {
    // The model and the status icon are told in one step from one source, so the room kept in the
    // layout and the icon drawn there do not disagree.
    _layoutModel->setCustomerDisplay(display->present());
    _status->setDisplay(display->present(), display->light());
  };
  followDisplay();
  connect(display.get(), &ValueNotifier::changed, this, followDisplay);
  const auto feedDepartments = [this, departments = departments.get()] {
    _counter->setDepartments(departments->value());
  };
  feedDepartments();
  connect(departments.get(), &ValueNotifier::changed, this, feedDepartments);
  const auto followOff = [this, settings = settings.get()] {
    // The model is handed the sorted list, while the counter is only told to refresh its keys; it
    // reads the same list for itself through SessionCounterFacts::actionsOff.
    _layoutModel->setActionsOff(sortedActionsOff(*settings));
    _counter->refreshKeys();
  };
  followOff();
  connect(settings.get(), &ValueNotifier::changed, this, followOff);
  const auto followWastage = [this] {
    // The model is given the value. The pay keys are only told to refresh, as they read the mode
    // themselves through SessionLayoutKeys::wastage.
    _layoutModel->setWastage(_wastage->value().has_value());
    _counter->refresh();
    _payKeys->refresh();
  };
  connect(_wastage.get(), &ValueNotifier::changed, this, followWastage);
  // What the counter reads of the session, each by what it changes: the
  // status line (the 15 s till clock among them), the sale's figures, the keys.
  for (ValueNotifier* source : std::initializer_list<ValueNotifier*>{clock.get(), identity.get(), shift.get(),
                                                                     staff.get(), printerShown.get()}) {
    // These sources touch the status line alone, so a tick of the clock does not make the counter
    // rebuild its keys or the sale's figures.
    connect(source, &ValueNotifier::changed, _counter, &OrvikCounter::refreshStatus);
  }
  // The printer switch stands outside the loop because it is connected through its own class's
  // changed signal and not through ValueNotifier's.
  connect(printer.get(), &PrinterSwitch::changed, _counter, &OrvikCounter::refreshStatus);
  for (ValueNotifier* source : std::initializer_list<ValueNotifier*>{windowOpen.get(), winnings.get(), credit.get()})
    connect(source, &ValueNotifier::changed, _counter, &OrvikCounter::refreshSale);
  connect(held.get(), &ValueNotifier::changed, _counter, &OrvikCounter::refreshKeys);
  // The counter and the pay keys both take the voucher name from shownVoucherName when they draw,
  // so both have to be told when it changes.
  connect(reasons.get(), &ShiftReasonLists::voucherTenderChanged, this, [this] {
    _counter->refresh();
    _payKeys->refresh();
  });
  // This signal is connected to follow as well. Qt calls slots in the order they were connected,
  // so the reduced layout is in place before the counter and the pay keys are refreshed here.
  connect(reasons.get(), &ShiftReasonLists::hiddenTendersChanged, this, [this] {
    _counter->refresh();
    _payKeys->refresh();
  });
  // Where the layout's own pay keys take payment, a paid sale is finished
  // without the payment window.
  auto previous = std::make_shared<std::optional<PaymentState>>(payment->state());
  connect(payment.get(), &PaymentController::changed, this, [this, previous, payment = payment.get()] {
    const PaymentState next = payment->state();
    // The old state is copied out and the new one stored before onPayment runs. If onPayment
    // itself changes the payment, the nested call compares with the state stored here and does not
    // see the first step a second time.
    const std::optional<PaymentState> before = *previous;
    *previous = next;
    _actions->charging().onPayment(before, next);
  });
}

QObject* SaleScreenParts::zDuePanel() const { return _zDue; }

void SaleScreenParts::buildZDue() {
  ProviderContainer& c = _container;
  auto zDue = c.read(zDueProvider);
  auto basket = c.read(basketProvider);
  auto payment = c.read(paymentProvider);
  auto shift = c.read(currentShiftProvider);
  auto identity = c.read(tillIdentityProvider);
  auto guard = c.read(actionGuardProvider);
  _kept.insert(_kept.end(), {zDue, basket, payment, shift, identity, guard});
  _zDueFacts = std::make_unique<SessionZDueFacts>(c, _zRulesShown);
  _zDue = new ZDuePanelController(*_zDueFacts, this);
  // The connection and the first call come before the panel follows its sources. A panel already
  // on show gets its rules watch at once, and a later change finds the connection in place.
  connect(_zDue, &ZDuePanelController::changed, this, &SaleScreenParts::followZDue);
  followZDue();
  // The sources are of different classes, so the signal is given as text. Qt checks such a name
  // only at run time: with a misspelt one the build still passes, but the panel would not hear
  // that source.
  _zDue->follow(zDue.get(), SIGNAL(changed()));
  _zDue->follow(basket.get(), SIGNAL(changed()));
  _zDue->follow(payment.get(), SIGNAL(changed()));
  _zDue->follow(_wastage.get(), SIGNAL(changed()));
  _zDue->follow(c.read(currentStaffProvider).get(), SIGNAL(changed()));
  connect(_zDue, &ZDuePanelController::runZWanted, this,
          [this] { runReported(this, _actions->shift().closeTill(), QStringLiteral("run the Z report")); });
  connect(_zDue, &ZDuePanelController::lockWanted, this, [this] { signOutIdle(sessionSignOut(_container)); });
}

void SaleScreenParts::followZDue() {
  // The rules are read (and read again as the clock moves) only while the
  // panel covers the screen.
  if (_zDue->shown() == (_zRulesShown != nullptr)) return;
  // A watch is held exactly while the panel is shown, and the test above returns when the two
  // already agree. Two cases are left: hidden with a watch, which is dropped here, and shown
  // without one, which is started below.
  if (!_zDue->shown()) {
    _zRulesShown.reset();
    return;
  }
  // Stored before refresh is called. If refresh raises changed, control comes back to this method,
  // and the test at the top sees the watch and returns instead of starting another.
  _zRulesShown = _container.read(zRulesProvider)->watch();
  connect(_zRulesShown.get(), &ValueNotifier::changed, _zDue, &ZDuePanelController::refresh);
  _zDue->refresh();
}

// Turns a level that may arrive later into a notifier that has a value from the start: it begins
// at none, takes the watch's value if there is one already, and then follows each change. listen
// calls this before it builds its sources, which refer to the level.
void SaleScreenParts::watchSafeDrop() {
  // The listeners hear a level only once one is known.
  _safeDropLevel = new ValueNotifierOf<SafeDropLevel>(SafeDropLevel::none, this);
  _safeDropWatch = _container.read(safeDropDueProvider)->watch();
  if (_safeDropWatch->value()) _safeDropLevel->set(*_safeDropWatch->value());
  // The level is the context, so the slot ends with it. The watch is tested inside the slot
  // because listen resets it when the screen item is destroyed. A change that leaves the watch
  // without a value is passed over, and the last known level stays.
  connect(_safeDropWatch.get(), &ValueNotifier::changed, _safeDropLevel, [level = _safeDropLevel, this] {
    if (_safeDropWatch && _safeDropWatch->value()) level->set(*_safeDropWatch->value());
  });
}

// Does nothing without an item or while listeners exist, so attach can call it each time. The
// listeners are tied to the item they were made for and go when it does.
void SaleScreenParts::listen() {
  if (!_item || _listeners) return;
  ProviderContainer& c = _container;
  auto clock = c.read(tillClockProvider);
  auto abandoned = c.read(abandonedCardsProvider);
  auto payment = c.read(paymentProvider);
  auto saleEnded = c.read(saleEndedProvider);
  auto basket = c.read(basketProvider);
  _kept.insert(_kept.end(), {clock, abandoned, payment, saleEnded, basket});
  watchSafeDrop();
  // Read from the first time the screen is shown, and kept for later showings.
  if (!_zReminderFacts) _zReminderFacts = std::make_unique<SessionZReminderFacts>(c);
  const ScreenSources sources{.tillClock = *clock,
                              .zReminders = *_zReminderFacts,
                              .cardNews = *abandoned,
                              .payment = *payment,
                              .saleEnded = *saleEnded,
                              .basket = *basket,
                              .closedByStoreZ = _closedByZ->closed(),
                              .safeDrop = *_safeDropLevel};
  _listeners = new ScreenListeners(*_actions, sources, this);
  // The level was made as a child of the parts but serves these listeners alone, so it becomes
  // their child and is deleted together with them.
  _safeDropLevel->setParent(_listeners);
  connect(_item, &QObject::destroyed, _listeners, &QObject::deleteLater);
  // The level is not deleted here, as the listeners own it by now; its pointer is cleared so that
  // nothing uses it after they are gone. Resetting the watch ends the following, and a later
  // showing makes both anew.
  connect(_item, &QObject::destroyed, this, [this] {
    _safeDropWatch.reset();
    _safeDropLevel = nullptr;
  });
  // Once shown, the Menu's Z rules are read afresh.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Queued, so this runs on a later turn of the event loop, after attach has returned. The
        // item can be gone by then, and a screen that is not shown needs no fresh rules.
        if (_item) _container.read(zRulesCacheProvider)->refresh();
      },
      Qt::QueuedConnection);
}

void SaleScreenParts::buildPages() {
  auto layout = _container.read(activeTemplateProvider);
  auto departments = _container.read(departmentsProvider);
  _kept.insert(_kept.end(), {layout, departments});
  _pages = new ProductPages(_container.read(catalogueRepositoryProvider), *_keysSession, this);
  const auto follow = [this, layout = layout.get()] {
    const PosTemplate& shown = layout->value();
    _pages->setLayout(shown);
    // Only the first product grid is named here, even when the layout has more. A layout without a
    // grid or without page buttons leaves that id empty, which also clears the id of the layout
    // before it.
    const QList<LayoutItem> grids = shown.productGrids();
    _gridItem = grids.isEmpty() ? QString() : grids.first().id;
    const std::optional<LayoutItem> buttons = shown.single(ItemKind::pageButtons);
    _pageButtonsItem = buttons ? buttons->id : QString();
    emit layoutChanged();
  };
  follow();
  connect(layout.get(), &ValueNotifier::changed, this, follow);
  // Product keys show photos until the organisation's look has been read.
  auto look = _container.read(buttonLookProvider);
  _kept.push_back(look);
  const auto followLook = [this, look = look.get()] { _pages->setColourLook(look->look() == ButtonLook::colour); };
  followLook();
  connect(look.get(), &ValueNotifier::changed, this, followLook);
  // The quick keys follow the layout, the departments, the settings and
  // what offers the cashback key.
  auto catalogue = _container.read(catalogueRepositoryProvider);
  auto cashback = std::make_shared<CashbackKeyFacts>(_container);
  // The state is built anew at each call, so a change in one source replaces the keys of all the
  // pages. The call only starts the work: the products may have to be read, and the tiles change
  // once feedQuickKeys hands them over.
  const auto feedKeys = [this, layout = layout.get(), departments = departments.get(), cashback, catalogue] {
    QuickKeyState state;
    state.departments = departments->value();
    state = cashback->filled(std::move(state));
    const QList<QuickKeyPage> pages = layout->value().quickKeyPages;
    runReported(
        this, feedQuickKeys(QPointer<ProductPages>(_pages), QPointer<OrvikCounter>(_counter), pages, state, catalogue),
        QStringLiteral("show the quick keys"));
  };
  feedKeys();
  connect(layout.get(), &ValueNotifier::changed, this, feedKeys);
  connect(departments.get(), &ValueNotifier::changed, this, feedKeys);
  cashback->follow(this, feedKeys);
  const auto feedDepartments = [this, departments = departments.get()] {
    _pages->setDepartments(departments->value());
  };
  feedDepartments();
  connect(departments.get(), &ValueNotifier::changed, this, feedDepartments);
  // The grids show what the product box searches for; a tile sells its
  // product, a department key as the screen's department key.
  connect(_screen, &SaleScreenController::debouncedQueryChanged, this,
          [this] { _pages->setQuery(_screen->debouncedQuery()); });
  connect(_pages, &ProductPages::productChosen, _screen, &SaleScreenController::sellProduct);
  connect(_pages, &ProductPages::departmentChosen, _screen, &SaleScreenController::departmentKey);
}

void SaleScreenParts::buildLineEditor() {
  auto basket = _container.read(basketProvider);
  auto reasons = _container.read(shiftReasonListsProvider);
  _kept.insert(_kept.end(), {basket, reasons});
  const QPointer<SaleScreenParts> self(this);
  LineEditor::Services services;
  // The editor gets the basket as a raw pointer; the share in _kept is what keeps it alive for the
  // editor.
  services.basket = basket.get();
  services.catalogue = _container.read(catalogueRepositoryProvider);
  services.wasteReasons = reasons->wasteReasons();
  // Made before the editor, which works on this object and on _partsSession directly; both stay
  // members of the parts.
  _priceCheck = std::make_unique<ScreenPriceCheck>(ScreenPlace(*this));
  _lines = new LineEditor(std::move(services), *_partsSession, *_priceCheck, this);

  connect(_screen, &SaleScreenController::editLineWanted, _lines, &LineEditor::editLine);
  connect(_screen, &SaleScreenController::moveLineWanted, _lines, &LineEditor::moveLine);
  connect(_lines, &LineEditor::refocus, _screen, &SaleScreenController::refocus);
  connect(_lines, &LineEditor::searchCleared, _screen, &SaleScreenController::clearSearch);
  // Each dialog opens over the screen and goes away once answered.
  const auto open = [self](QObject* dialog, const char* file, const char* what) {
    // This runs inside Qt slots, which must not let an exception out, hence the catch that reports
    // it. Without a screen item nothing is opened.
    if (!self || !self->_item) return;
    try {
      const QPointer<QQuickItem> shown =
          openDialogOver(self->_item.data(),
                         QStringLiteral("Vantrel/SaleScreen/presentation/items/") + QLatin1String(file), dialog, what);
      // Made here, the dialog cannot take itself away: it goes once answered.
      if (shown) QObject::connect(dialog, SIGNAL(finished()), shown.data(), SLOT(deleteLater()));
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("open a line dialog"));
    }
  };
  connect(_lines, &LineEditor::quantityDialogOpened, this,
          [open](QuantityDialogController* dialog) { open(dialog, "QuantityDialog.qml", "the quantity dialog"); });
  connect(_lines, &LineEditor::unitPriceDialogOpened, this,
          [open](UnitPriceDialogController* dialog) { open(dialog, "UnitPriceDialog.qml", "the unit price dialog"); });
  connect(_lines, &LineEditor::wasteLineDialogOpened, this, [open](WasteLineDialogController* dialog) {
    open(dialog, "WasteLineDialog.qml", "the wastage line dialog");
  });
  // A voided line tapped is sold again by the screen, which asks how many.
  connect(_lines, &LineEditor::sellAgainAsked, _screen, &SaleScreenController::sellLineAgain);
  // A line waiting for its price is priced on the keypad.
  connect(_lines, &LineEditor::linePriceAsked, this, [this](const QString& lineId) {
    runReported(this, _payWindows->askLinePrice(lineId), QStringLiteral("price the line"));
  });
}

void SaleScreenParts::buildLeftOpenPanel() {
  auto basket = _container.read(basketProvider);
  auto leftOpen = _container.read(leftOpenProvider);
  auto reasons = _container.read(shiftReasonListsProvider);
  _kept.insert(_kept.end(), {basket, leftOpen, reasons});
  LeftOpenServices services;
  services.basket = basket.get();
  services.leftOpen = leftOpen.get();
  // The services take only what voidReasons returns and not the object it comes from, so that
  // object's share went into _kept as well.
  services.voidReasons = reasons->voidReasons();
  _leftOpen = new LeftOpenPanelController(std::move(services), *_partsSession, this);
}

void SaleScreenParts::buildCustomerBar() {
  auto basket = _container.read(basketProvider);
  auto staff = _container.read(currentStaffProvider);
  auto identity = _container.read(tillIdentityProvider);
  auto payment = _container.read(paymentProvider);
  auto staffRepository = _container.read(staffRepositoryProvider);
  _kept.insert(_kept.end(), {basket, staff, identity, payment, staffRepository});
  // One object answers both what the customer box reads and the staff purchase check, so it is
  // made first and passed twice.
  _customerBox = std::make_unique<SessionCustomerBox>(*this);
  _customerBar =
      new CustomerSearchBarController(CustomerSearchServices{.basket = *basket,
                                                             .customers = _container.read(customerRepositoryProvider),
                                                             .prk = _container.read(prkRepositoryProvider),
                                                             .staff = staffRepository,
                                                             .session = *_customerBox,
                                                             .staffBuyer = *_customerBox},
                                      this);
  // SessionCustomerBox reads the payment and the signed-in person live but sends no signal of its
  // own, so the bar is refreshed from the two sources directly.
  connect(payment.get(), &PaymentController::changed, _customerBar, &CustomerSearchBarController::refresh);
  connect(staff.get(), &ValueNotifier::changed, _customerBar, &CustomerSearchBarController::refresh);
  connect(_customerBar, &CustomerSearchBarController::createWanted, this,
          [this](const QString& typed) { runReported(this, createCustomer(typed), QStringLiteral("customer")); });
  // A member code scanned into the product box, or typed into the customer
  // box, goes to the member scan.
  const auto memberScan = [this](const QString& code) {
    runReported(this, _actions->charging().memberScan(code), QStringLiteral("Neighbour Perks scan"));
  };
  connect(_customerBar, &CustomerSearchBarController::memberCodeEntered, this, memberScan);
  connect(_screen, &SaleScreenController::memberCodeScanned, this, memberScan);
}

QCoro::Task<> SaleScreenParts::createCustomer(QString typed) {
  // The parts can be destroyed while the dialog is open. After the wait the code therefore goes
  // through this pointer and the local basket, and not through plain members.
  const QPointer<SaleScreenParts> self(this);
  auto basket = _container.read(basketProvider);
  auto identity = _container.read(tillIdentityProvider);
  if (!_item) co_return;
  const QString country = identity->value() ? identity->value()->locale.country : QString();
  NewCustomerServices services{
      .customers = _container.read(customerRepositoryProvider), .person = *_customerBox, .country = country};
  try {
    auto asking = showCustomerDialog(_item.data(), std::move(services), std::move(typed));
    const std::optional<Customer> picked = co_await asking;
    // A dialog that ends without a pick leaves the sale's customer as it was.
    if (self && picked) basket->setCustomer(*picked);
  } catch (...) {
    // The failure is handled here and not left to runReported, so that staff are told on the
    // screen and the focus steps below still run.
    const QString told = describeError(std::current_exception(), currentStack(), QStringLiteral("customer"),
                                       QStringLiteral("Couldn’t open customers. Try again."));
    if (self) self->_screen->toast(told, ToastKind::error);
  }
  // The product box takes the keys again.
  if (self) emit self->_customerBar->blurWanted();
  // Tested again because slots run inside the emit above, and one of them could have destroyed the
  // parts.
  if (self) self->_screen->refocus();
}

QCoro::Task<> SaleScreenParts::quickAdd(QString code, bool asBarcode) {
  const QPointer<SaleScreenParts> self(this);
  // Held as local shares, so the guard, the catalogue and the basket outlast the two waits below
  // even if the parts do not.
  auto guard = _container.read(actionGuardProvider);
  auto catalogue = _container.read(catalogueRepositoryProvider);
  auto basket = _container.read(basketProvider);
  const std::optional<StaffMember> approver = co_await guard->approveAction(PosAction::quickAdd);
  // Without an approver no dialog opens. The screen can also go away while the approval is being
  // asked, so the parts and their item are tested before either is used.
  if (!approver || !self || !self->_item) co_return;
  QuickAddRequest request;
  request.staffId = approver->id;
  // Decides what the dialog starts with. Typed "milk" becomes the name, while typed "5012" is all
  // digits and fills neither field. With asBarcode set, the code becomes the barcode whatever it
  // holds. The isEmpty test is needed because the loop alone would count empty input as digits.
  bool digits = !code.isEmpty();
  for (const QChar c : code) digits = digits && c.isDigit();
  if (asBarcode)
    request.barcode = code;
  else if (!digits)
    request.name = code;
  // "Add product"'s collaborators, kept for as long as it is open.
  TillQuickAddParts till(_container.read(stockRepositoryProvider), self->_screen);
  QuickAddServices services{.catalogue = *catalogue,
                            .stock = till,
                            .notices = till,
                            .lookups = _container.read(productLookupsProvider),
                            .defaultCheck = _container.read(defaultCheckProvider),
                            .country = shopCountry(_container)};
  auto adding = showQuickAddDialog(self->_item.data(), request, std::move(services));
  const std::optional<Product> added = co_await adding;
  // Only the local basket is used after this wait, so a product that was added is still sold if
  // the screen went away meanwhile.
  if (added) basket->add(*added);
}

void SaleScreenParts::attach(QQuickItem* item) {
  // Stored first, because resumeWhenShown and listen both read _item. With a null item the resume
  // is skipped and listen returns at once.
  _item = item;
  // Approvals asked for on this screen open over it.
  if (auto* asker = dynamic_cast<DialogApprovalAsker*>(_container.read(approvalAskerProvider).get())) {
    // Only a DialogApprovalAsker takes a screen; for an asker of another kind the cast gives null
    // and this is skipped.
    asker->setScreen(item);
  }
  if (item && _resumeOnAttach) resumeWhenShown();
  listen();
}

void SaleScreenParts::resumeWhenShown() {
  // The card window opens over the screen's window, which a screen being
  // made does not have yet.
  if (!_item->window()) {
    // Waits for one change of window and then runs this method again. The signal also comes when
    // the window becomes null; the test above then sets up a fresh wait. The item is used without
    // a test, so callers must make sure there is one.
    connect(_item, &QQuickItem::windowChanged, this, &SaleScreenParts::resumeWhenShown, Qt::SingleShotConnection);
    return;
  }
  // Cleared before the work starts, so a later attach does not open the card window a second time
  // for the same payment.
  _resumeOnAttach = false;
  // The container is taken by reference and has to outlive the task. The item may not, so it goes
  // in as a QPointer that the coroutine's frame holds.
  auto resume = [](ProviderContainer& container, QPointer<QQuickItem> over) -> QCoro::Task<> {
    if (over) co_await resumeWaitingCard(container, over.data());
  };
  runReported(this, resume(_container, _item), QStringLiteral("open the sale screen"));
}

void SaleScreenParts::buildActions() {
  ProviderContainer& c = _container;
  auto basket = c.read(basketProvider);
  auto cashLines = c.read(cashLinesProvider);
  auto selected = c.read(cashLineSelectedProvider);
  auto printer = c.read(printerSwitchProvider);
  auto payment = c.read(paymentProvider);
  _kept.insert(_kept.end(), {basket, cashLines, selected, printer, payment});

  // _wastage is dereferenced here, so the constructor has to read it before it calls this method.
  TillActionPlaces places{.basket = *basket,
                          .cashLines = *cashLines,
                          .cashLineSelected = *selected,
                          .wastage = *_wastage,
                          .printer = *printer,
                          .shifts = c.read(shiftRepositoryProvider),
                          .sales = c.read(saleRepositoryProvider),
                          .zDue = c.read(zDueStoreProvider)};
  // A loyalty member code, scanned or typed into the customer box, puts the
  // member on the sale at once and has the scheme confirm it.
  _prkSale = std::make_unique<OpenSalePrkSale>(*basket, *payment, c.read(tillSoundProvider));
  // The scanner works on _prkSale directly, so that is made first and kept as a member.
  places.prk = std::make_shared<PrkScanner>(c.read(prkRepositoryProvider), *_prkSale);

  // The steps come before the actions because collaborators() supplies what the actions call on.
  // They stay a member, since those collaborators are in use for as long as the actions are.
  _steps = std::make_unique<TillActionSteps>(*this);
  connect(&_steps->planned(), &PlannedSteps::said, this,
          [this](const QString& message, ToastKind kind) { _screen->toast(message, kind); });
  _actions = new TillActions(std::move(places), _steps->collaborators(), this);
  // The screen knows when a payment is under way: the arrows leave the lines alone then.
  connect(_actions, &TillActions::payingChanged, this,
          [this] { _screen->setPaying(_actions->paying() || _actions->paymentWindowOpen()); });
}

// Has the shape of RouteEntry's controller factory, which is why it returns a plain QObject. The
// parent owns the parts and deletes them.
QObject* makeSaleScreenParts(ProviderContainer& container, QObject* parent) {
  return new SaleScreenParts(container, parent);
}
