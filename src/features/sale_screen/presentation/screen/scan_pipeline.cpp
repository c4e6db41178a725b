/*
 * Takes codes handed to the sale screen, looks them up one at a time and acts on the answer.
 * onSubmitted turns away card tracks, blanks and double scans, gives a keyed price to a line
 * waiting for one, and puts the rest through the queue. An admitted code goes to _lookUp, which
 * sells the product, warns staff or signals another part of the screen. _runNext then starts the
 * next code with queued set, so a queued code that ends early must call it too. Look-ups are
 * coroutines that may outlast this object, hence the checks after a wait.
 */
#include "features/sale_screen/presentation/screen/scan_pipeline.h"

#include <QPointer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <utility>

#include "core/hardware/device_log.h"
#include "features/sale_screen/domain/scan/card_track.h"
#include "features/sale_screen/domain/scan/code_look_up.h"
#include "features/sale_screen/domain/scan/keyed_input.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

// The services, box, adder, age check and screen are held by reference and must outlive the
// pipeline. The controller declares its box and adder before the pipeline, so they are destroyed
// after it; keep that order.
ScanPipeline::ScanPipeline(Places places, const ScanSession& session, ScanRecords& records, ReceiptScans& receipts,
                           WaitingPrices& prices, ProductBoxText& box, ProductAdder& adder,
                           const AgeCheckPrompt& ageCheck, ScreenFeedback& screen, QObject* parent)
    : QObject(parent),
      _places(std::move(places)),
      _session(session),
      _records(records),
      _receipts(receipts),
      _prices(prices),
      _box(box),
      _adder(adder),
      _ageCheck(ageCheck),
      _screen(screen) {
  _scanWatchdog.setSingleShot(true);
  _scanWatchdog.setInterval(kStuckScan);
  connect(&_scanWatchdog, &SeamTimer::timeout, this, [this] {
    if (!_screen.shown() || !_queue.busy()) return;
    // A look-up waiting for staff in a dialog is not stuck.
    if (_ageCheck.shown()) {
      // The timer is single-shot, so it has to be started again here or the look-up would go
      // unwatched once the age check closes. After a report it is not restarted, so a stuck
      // look-up is reported once.
      _scanWatchdog.start();
      return;
    }
    // Counted from the start of the look-up, age checks included, and cut to whole seconds: 42.9 s
    // is reported as 42.
    const auto seconds =
        _scanStartedAt ? std::chrono::duration_cast<std::chrono::seconds>(tillNow() - *_scanStartedAt).count() : 0;
    emit scanStuck(focusDescription(), _queue.waiting(), static_cast<int>(seconds), _scanStep, toText(_scanVia));
  });
  // Scanner digits that land in the box while a look-up runs are no search.
  connect(&_box, &ProductBoxText::queryEdited, this, [this](const QString& query) {
    if (_queue.busy() && !query.isEmpty()) _typedWhileLooking = true;
  });
}

void ScanPipeline::step(const QString& name) {
  if (_scanStep == name) return;
  _scanStep = name;
  emit scanStepped(name);
  emit scanChanged();
}

// Drops the codes still waiting but does not cancel the look-up under way: that one finds the
// screen gone when its answer comes and does nothing with it.
void ScanPipeline::stop() {
  _scanWatchdog.stop();
  _queue.clear();
}

void ScanPipeline::hand(const QString& code, ScanVia via, const QString& phrase) {
  runBesideScreen(this, onSubmitted(code, via), phrase);
}

QCoro::Task<> ScanPipeline::onSubmitted(QString text, ScanVia via, bool queued) {
  QPointer self(this);
  const QString trimmed = text.trimmed();
  // A swiped card's track goes no further than this, and nothing of it stays.
  if (carriesCardTrack(trimmed)) {
    if (carriesCardTrack(_box.text())) _box.clear();
    if (queued) _runNext();
    co_return;
  }
  const QString code = collapseRepeatedScan(trimmed);
  if (code.isEmpty()) {
    if (queued) _runNext();
    co_return;
  }
  // A queued code passed this guard when it first came in, so it is not tested again when its turn
  // comes.
  if (via == ScanVia::scannerKeys && !queued && _doubleScanGuard.isRepeat(code, clockSeam().steadyNow())) {
    _logDoubleScan(code);
    co_return;
  }
  // Tested before the queue, so a price keyed while a look-up runs reaches the waiting line at
  // once. Scanned and pasted digits are never taken for a price, and with no line waiting the
  // digits are looked up as a code.
  if (_places.basket && via != ScanVia::scannerKeys && via != ScanVia::pasted && isKeyedPrice(code)) {
    if (const BasketLinePtr waiting = _places.basket->basket()->firstPriceNeeded()) {
      const std::int64_t pence = penceKeyed(code).value_or(0);
      _prices.priceLine(waiting->id, pence);
      _box.clear();
      if (queued) _runNext();
      co_return;
    }
  }
  // A queued code already has its turn; admitting it again would send it back into the queue.
  if (!queued) {
    switch (_queue.admit(Submission{code, via})) {
      case ScanQueue::Admit::full:
        emit scanQueueFull(_queue.waiting(), _scanStep);
        _box.clearIfDigits(code);
        co_return;
      case ScanQueue::Admit::queued:
        _box.clearIfDigits(code);
        emit scanChanged();
        co_return;
      case ScanQueue::Admit::run:
        break;
    }
  }

  _typedWhileLooking = false;
  _scanVia = via;
  _scanStartedAt = tillNow();
  step(QStringLiteral("look up"));
  _watchScan();
  _box.clearIfDigits(code);
  emit scanChanged();

  // The error is kept until the timer, the step and the queue have been dealt with, so a failed
  // look-up does not hold up the codes behind it.
  std::exception_ptr error;
  try {
    auto lookUp = _lookUp(code, via);
    co_await std::move(lookUp);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  _scanWatchdog.stop();
  step(QStringLiteral("idle"));
  // Only digits are cleared, as they are likely a scan's; words staff typed during the look-up
  // stay.
  if (_typedWhileLooking && _screen.shown() && _box.holdsDigitsOnly()) _box.clear();
  _typedWhileLooking = false;
  _runNext();
  if (error) std::rethrow_exception(error);
}

// Called when a code is done with, to give the next one its turn. With the screen gone, the
// waiting codes are dropped instead of sold unseen.
void ScanPipeline::_runNext() {
  if (!_screen.shown()) {
    _queue.clear();
    emit scanChanged();
    return;
  }
  const std::optional<Submission> next = _queue.finish();
  emit scanChanged();
  if (!next) return;
  runBesideScreen(this, onSubmitted(next->code, next->via, true), QStringLiteral("a queued scan"));
}

void ScanPipeline::_watchScan() {
  _scanWatchdog.stop();
  _scanWatchdog.start(kStuckScan);
}

// An outcome names a problem; none means the scan went well. The entry's code field holds that
// outcome, while the scanned code itself is only logged redacted, and the signal carries just its
// length.
void ScanPipeline::_logScan(const QString& code, ScanVia via, const std::optional<QString>& outcome, Millis took) {
  emit scanLogged(static_cast<int>(code.size()), took.count(), outcome.value_or(QString()), toText(via));
  DeviceLogEntry entry = DeviceLog::newEntry(LogSource::scanner, QStringLiteral("scan"), !outcome.has_value());
  entry.ms = took.count();
  entry.device = toText(via);
  entry.code = outcome;
  entry.detail = redact(code);
  _records.log(std::move(entry));
}

void ScanPipeline::_logDoubleScan(const QString& code) {
  DeviceLogEntry entry = DeviceLog::newEntry(LogSource::scanner, QStringLiteral("scan"), true);
  entry.device = toText(ScanVia::scannerKeys);
  entry.code = QStringLiteral("double_scan_ignored");
  entry.detail = redact(code);
  _records.log(std::move(entry));
}

void ScanPipeline::_soundUnknownBarcode() {
  runBesideScreen(this, _records.unknownBarcodeSound(), QStringLiteral("play the unknown barcode sound"));
}

QCoro::Task<> ScanPipeline::_lookUp(QString code, ScanVia via) {
  QPointer self(this);
  // Typed words are left out of the scan log and counts; typed digits are included.
  const bool counted = via == ScanVia::scannerKeys || via == ScanVia::pasted || onlyDigits(code);
  const auto started = clockSeam().steadyNow();
  const bool inWastage = _session.wastage();
  BasketNotifier* basket = _places.basket;
  LookUpContext context;
  context.refundsOn = _session.refundsOn();
  context.wastage = inWastage;
  context.cashbackOnItsOwn = basket && basket->cashbackOnItsOwn();
  // The look-up may call this after the pipeline is destroyed, so it goes through the guarded
  // pointer.
  context.step = [self](const QString& name) {
    if (self) self->step(name);
  };
  auto catalogue = _places.catalogue;
  auto lookUp = lookUpCode(*catalogue, code, context);
  const CodeLookUp found = co_await std::move(lookUp);
  if (!self || !_screen.shown()) co_return;
  // Taken before anything is added, so time staff spend on questions is not counted.
  const auto took = std::chrono::duration_cast<Millis>(clockSeam().steadyNow() - started);
  if (counted && found.logged) _logScan(code, via, found.outcome, took);
  if (counted && found.kind == CodeLookUp::Kind::product && found.catalogueTime && _places.scanStats)
    runBesideScreen(this, _places.scanStats->record(ScanSource::shop, found.catalogueTime->count()),
                    QStringLiteral("count a scan"));

  using Kind = CodeLookUp::Kind;
  auto warn = [this](const QString& message) {
    _box.clear();
    _screen.toast(message, ToastKind::warning);
    _screen.refocus();
  };
  switch (found.kind) {
    case Kind::product: {
      _box.clear();
      const Product& product = *found.product;
      // The pending quantity counts packs: a pack of 6 with 2 pending becomes 12. It is left as it
      // is for goods not sold each, and in wastage for products that are not ranged.
      if (found.pack > 1 && product.saleUnit == SaleUnit::each && !(inWastage && !product.ranged) && basket)
        basket->setPendingQuantity(static_cast<int>(found.pack * basket->basket()->pendingQuantity));
      step(QStringLiteral("add to sale"));
      ProductAdder::Request request;
      request.label = found.label;
      auto add = _adder.addProduct(product, request);
      // Waited for, so the queue stays busy and later codes wait until staff have answered any
      // questions.
      co_await std::move(add);
      break;
    }
    case Kind::reduced: {
      _box.clear();
      ProductAdder::Request request;
      request.reduction = found.reduction;
      auto add = _adder.addProduct(*found.product, request);
      co_await std::move(add);
      break;
    }
    case Kind::member:
      emit memberCodeScanned(code);
      break;
    case Kind::receipt:
      _box.clear();
      _receipts.receiptScanned(code);
      break;
    case Kind::cashbackOnItsOwn:
      // The result is not needed: nothing is added here either way.
      _adder.refuseForCashbackSale();
      break;
    case Kind::notAProduct:
      warn(QStringLiteral("That isn’t a product barcode. Scan the barcode on the item."));
      break;
    case Kind::reductionEnded:
      warn(QStringLiteral("This reduced price has ended. Scan the product’s own barcode."));
      break;
    case Kind::reductionSoldOut:
      warn(QStringLiteral("All the reduced ones have been sold. Scan the product’s own barcode."));
      break;
    case Kind::scaleLabelForQuickAdd:
      _box.clear();
      _soundUnknownBarcode();
      emit scaleLabelQuickAddWanted(code);
      _screen.refocus();
      break;
    case Kind::scaleLabelUnknown:
      warn(QStringLiteral("We can’t find this item. Check the label or key the product in."));
      break;
    case Kind::scaleLabelMismatch:
      warn(QStringLiteral("This label doesn’t match the product. Key the product in."));
      break;
    case Kind::notForSale:
      _box.clear();
      _screen.toast(found.name + QStringLiteral(" isn’t for sale right now. Ask a manager."), ToastKind::info);
      _screen.refocus();
      break;
    case Kind::unknownBarcode:
    case Kind::unknownWords: {
      const bool asBarcode = found.kind == Kind::unknownBarcode;
      if (asBarcode && !inWastage) {
        // The product check opened for it tells staff what it finds, and
        // sounds the code once it has something to tell.
        _box.clear();
        emit quickAddWanted(found.code, true);
        break;
      }
      // Quick add belongs to its own dialog; the screen says what it could not find.
      warn(QStringLiteral("We can’t find ") + found.code);
      // In wastage, staff get only the warning, for barcodes and words alike.
      if (!inWastage) emit quickAddWanted(found.code, asBarcode);
      break;
    }
    case Kind::nothing:
      break;
    // A failure arrives as an answer, not an exception, and the box is not cleared here as it is
    // for most other answers.
    case Kind::failed:
      _screen.toast(describeError(found.error, std::nullopt, found.phrase, found.fallback), ToastKind::error);
      _screen.refocus();
      break;
  }
}
