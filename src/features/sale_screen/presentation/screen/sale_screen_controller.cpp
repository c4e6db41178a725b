/*
 * Builds the parts of the sale screen, hands them to one another and passes their signals on as
 * its own, so the screen deals with one object. The parts call back here for shared work such as
 * toasts and the focus. start() restores the basket and then takes up a waiting card payment;
 * stop() shuts the parts down. Between them `_shown` is the common gate: once it is false, toasts,
 * focus requests, clock ticks and arrow keys do nothing.
 */
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"

#include <QPointer>

#include <coroutine>
#include <utility>

#include "keelson/errors.h"

// Members are built in the order the class declares them, so `_inputs` and `_idChecks` must be
// declared ahead of the members that read them. Without a basket there are no ID checks, and a
// prompt of its own is made so that `_ageCheck` is never null.
SaleScreenController::SaleScreenController(SaleScreenInputs inputs, QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _idChecks(_inputs.basket ? new SaleIdChecks(*_inputs.basket, _inputs.session, this) : nullptr),
      _ageCheck(_idChecks ? _idChecks->prompt() : new AgeCheckPrompt(this)),
      _box(*this),
      _adder({.basket = _inputs.basket, .idChecks = _idChecks, .cashLines = _inputs.cashLines}, _inputs.session,
             _inputs.questions, _inputs.weighed, _inputs.dayPrices, _box, *this),
      _search(_inputs.catalogue, _inputs.layout, _box, _adder, *this),
      _pipeline({.basket = _inputs.basket, .catalogue = _inputs.catalogue, .scanStats = _inputs.scanStats},
                _inputs.session, _inputs.records, _inputs.receipts, _inputs.waitingPrices, _box, _adder, *_ageCheck,
                *this),
      _keys(_inputs.basket, _inputs.layout, _box, _pipeline, *_ageCheck, *this),
      _departments(_inputs.basket, _inputs.catalogue, _inputs.session, _inputs.departmentSales, _adder, _box, *this),
      _productKeys(_inputs.catalogue, _inputs.session, _inputs.priceEntry, _adder, _box, *this),
      _panel(_inputs.basket, _inputs.endedOnShow, _inputs.session, _inputs.wastageKeys, *this) {
  _passOnSignals();
  // setPaying and stop emit layoutChanged too, so each of them also runs the search again.
  connect(this, &SaleScreenController::layoutChanged, &_search, &ProductSearch::searchNow);
  connect(&_clockTimer, &SeamTimer::timeout, this, [this] {
    if (_shown) _inputs.opening.tick();
  });
  // Noted before connecting, so a notification that leaves the same person signed in does not
  // clear the cash lines.
  _lastStaffId = _staffId();
  if (_inputs.signedIn) {
    // Paid ins and outs keyed on the sale belong to the person who keyed them.
    connect(_inputs.signedIn, &ValueNotifier::changed, this, [this] {
      const QString now = _staffId();
      // Signing out gives an empty id, which counts as a change of person as well.
      if (now == _lastStaffId) return;
      _lastStaffId = now;
      if (_shown && _inputs.cashLines) _inputs.cashLines->clear();
    });
  }
  if (_inputs.saleEnded) {
    connect(_inputs.saleEnded, &SaleEndedNotifier::changed, this, [this] {
      // A change that leaves no ended sale must not wipe what is being typed in the product box.
      if (_shown && _inputs.saleEnded->sale()) _box.clear();
    });
  }
}

SaleScreenController::~SaleScreenController() { stop(); }

void SaleScreenController::_passOnSignals() {
  using C = SaleScreenController;
  connect(&_box, &ProductBoxText::searchChanged, this, &C::searchChanged);
  connect(&_box, &ProductBoxText::debouncedQueryChanged, this, &C::debouncedQueryChanged);
  connect(&_search, &ProductSearch::resultsChanged, this, &C::searchResultsChanged);
  connect(&_pipeline, &ScanPipeline::scanChanged, this, &C::scanChanged);
  connect(&_pipeline, &ScanPipeline::scanStepped, this, &C::scanStepped);
  connect(&_pipeline, &ScanPipeline::scanLogged, this, &C::scanLogged);
  connect(&_pipeline, &ScanPipeline::scanQueueFull, this, &C::scanQueueFull);
  connect(&_pipeline, &ScanPipeline::scanStuck, this, &C::scanStuck);
  connect(&_pipeline, &ScanPipeline::quickAddWanted, this, &C::quickAddWanted);
  connect(&_pipeline, &ScanPipeline::scaleLabelQuickAddWanted, this, &C::scaleLabelQuickAddWanted);
  connect(&_pipeline, &ScanPipeline::memberCodeScanned, this, &C::memberCodeScanned);
  connect(&_keys, &ProductBoxKeys::scanKeysLost, this, &C::scanKeysLost);
  connect(&_panel, &SalePanelState::changed, this, &C::basketChanged);
  connect(&_panel, &SalePanelState::lineAdded, this, &C::lineAdded);
  connect(&_panel, &SalePanelState::lineSelected, this, &C::lineSelected);
  connect(&_panel, &SalePanelState::editLineWanted, this, &C::editLineWanted);
  connect(&_panel, &SalePanelState::chargeWanted, this, &C::chargeWanted);
}

bool SaleScreenController::hasSearch() const { return _inputs.layout.hasSearch(); }

QString SaleScreenController::_staffId() const { return _inputs.session.staffId().value_or(QString()); }

// --- Shared operations ---

void SaleScreenController::toast(const QString& message, ToastKind kind, bool always) {
  // Returning here also keeps `_lastToast` at the last message that was really shown.
  if (!_shown) return;
  _lastToast = message;
  emit toastShown(message, toString(kind), always);
}

void SaleScreenController::refocus() {
  if (_shown) emit refocusWanted();
}

void SaleScreenController::setCovered(bool covered) {
  if (_covered == covered) return;
  _covered = covered;
  emit coveredChanged();
}

bool SaleScreenController::inWastage(const QString& actionId) {
  return actionId == QLatin1String("void-line") || actionId == QLatin1String("profile");
}

// Answers yes only beside a sale that has something in it and is not being paid, with no cash line
// keyed yet and the session's payment idle.
bool SaleScreenController::paidOutBeside(CashMovementType type) const {
  if (type != CashMovementType::paidOut || !_inputs.basket || _inputs.basket->empty() || wastage() || _paying)
    return false;
  if (_adder.cashLineKeyed()) return false;
  return _inputs.session.paymentIdle();
}

bool SaleScreenController::refundShownOff(TillAction action) const {
  return action == TillAction::refund && !_inputs.session.refundsOn();
}

void SaleScreenController::setPaying(bool paying) {
  // An unchanged value must not emit layoutChanged, which would run the search for nothing.
  if (_paying == paying) return;
  _paying = paying;
  emit layoutChanged();
}

// --- Lifecycle ---

void SaleScreenController::start() {
  // Without a basket nothing starts, and `_started` stays false.
  if (_started || !_inputs.basket) return;
  _started = true;
  _inputs.opening.dropButtonLook();
  // The timer first fires after a full interval, so one tick is queued to run once control is back
  // in the event loop. Naming `this` as context drops the call if the controller is destroyed
  // first, and `_shown` covers a stop in between.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (_shown) _inputs.opening.tick();
      },
      Qt::QueuedConnection);
  _clockTimer.start(kClockTick);
  auto open = [](QPointer<SaleScreenController> self) -> QCoro::Task<> {
    try {
      auto restore = self->_inputs.opening.restoreBasket();
      co_await std::move(restore);
    } catch (...) {
      // A failed restore is reported and goes no further, so the waiting card payment below is
      // still taken up.
      reportError(std::current_exception(), std::nullopt, QStringLiteral("restore the basket"));
    }
    // The screen may have been stopped or destroyed during the restore; a card payment must not be
    // taken up for it then.
    if (!self || !self->_shown) co_return;
    // A card payment left waiting when the till stopped is taken up once the sale is back.
    auto resume = self->_inputs.opening.resumeWaitingCard();
    co_await std::move(resume);
    if (self) self->refocus();
  };
  runBesideScreen(this, open(QPointer(this)), QStringLiteral("open the sale screen"));
}

void SaleScreenController::stop() {
  // The destructor calls this as well, so a repeated call has to do nothing.
  if (!_shown) return;
  // Cleared before the parts are stopped, so a toast or focus request they make on the way down is
  // already ignored.
  _shown = false;
  _box.stop();
  _pipeline.stop();
  _clockTimer.stop();
  // The ID checks dismiss the same prompt, but mark themselves closed first, so a waiting check
  // ends with none instead of treating the dismissal as staff's answer.
  if (_idChecks)
    _idChecks->stop();
  else
    _ageCheck->dismiss();
  emit layoutChanged();
}

// --- From the screen ---

bool SaleScreenController::arrowKey(int step) {
  // False tells the caller that the key was not used here: the screen is gone, the age check is up
  // or a payment is under way.
  if (!_shown || _ageCheck->shown() || _paying) return false;
  if (_inputs.session.screenCovered()) return false;
  emit moveLineWanted(step);
  return true;
}

void SaleScreenController::submit(const QString& text, const QString& via) {
  // A `via` text that names no known way of scanning counts as the search box.
  _pipeline.hand(text, scanViaFromText(via).value_or(ScanVia::searchBox), QStringLiteral("a code"));
}

void SaleScreenController::sellLineAgain(const QString& lineId) {
  runBesideScreen(this, _adder.sellAgain(lineId), QStringLiteral("selling a voided item again"));
}
