#include "features/sale_screen/presentation/screen/sale_screen_controller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>
#include <QTimer>

#include <coroutine>
#include <utility>

#include "core/hardware/device_log.h"
#include "features/sale/domain/product_query.h"
#include "features/sale_screen/domain/scan/card_track.h"
#include "features/sale_screen/domain/scan/keyed_input.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"

namespace {

bool onlyDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (!c.isDigit()) return false;
  return true;
}

bool hasOwnPrice(const Product& product) { return product.pricePence && *product.pricePence > 0; }

}  // namespace

SaleScreenController::SaleScreenController(SaleScreenInputs inputs, QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _idChecks(_inputs.basket ? new SaleIdChecks(*_inputs.basket, _inputs.session, this) : nullptr),
      _ageCheck(_idChecks ? _idChecks->prompt() : new AgeCheckPrompt(this)),
      _lines(new SaleLinesModel(this)) {
  _queryTimer.setSingleShot(true);
  connect(&_queryTimer, &SeamTimer::timeout, this, [this] {
    if (!_shown || _debouncedQuery == _query) return;
    _debouncedQuery = _query;
    emit debouncedQueryChanged();
  });
  connect(this, &SaleScreenController::debouncedQueryChanged, this, &SaleScreenController::_searchNow);
  connect(this, &SaleScreenController::layoutChanged, this, &SaleScreenController::_searchNow);
  connect(&_clockTimer, &SeamTimer::timeout, this, [this] {
    if (_shown) _inputs.opening.tick();
  });
  _scanWatchdog.setSingleShot(true);
  _scanWatchdog.setInterval(kStuckScan);
  connect(&_scanWatchdog, &SeamTimer::timeout, this, [this] {
    if (!_shown || !_queue.busy()) return;
    // A look-up waiting for staff in a dialog is not stuck.
    if (_ageCheck->shown()) {
      _scanWatchdog.start();
      return;
    }
    const auto seconds =
        _scanStartedAt ? std::chrono::duration_cast<std::chrono::seconds>(tillNow() - *_scanStartedAt).count() : 0;
    emit scanStuck(focusDescription(), _queue.waiting(), static_cast<int>(seconds), _scanStep, toText(_scanVia));
  });
  connect(&_scanKeys, &ScanKeyFilter::typed, this, [this](const QString& text) {
    if (_shown) _typeIntoSearch(text);
  });
  connect(&_scanKeys, &ScanKeyFilter::scanned, this,
          [this](const QString& code) { _detach(onSubmitted(code, ScanVia::scannerKeys), QStringLiteral("a scan")); });
  if (_inputs.basket) connect(_inputs.basket, &BasketNotifier::changed, this, &SaleScreenController::_basketChanged);
  _lastStaffId = _staffId();
  if (_inputs.signedIn) {
    // Paid ins and outs keyed on the sale belong to the person who keyed them.
    connect(_inputs.signedIn, &ValueNotifier::changed, this, [this] {
      const QString now = _staffId();
      if (now == _lastStaffId) return;
      _lastStaffId = now;
      if (_shown && _inputs.cashLines) _inputs.cashLines->clear();
    });
  }
  if (_inputs.saleEnded) {
    connect(_inputs.saleEnded, &SaleEndedNotifier::changed, this, [this] {
      if (_shown && _inputs.saleEnded->sale()) _clearBox();
    });
  }
  if (_inputs.endedOnShow)
    connect(_inputs.endedOnShow, &SaleEndedOnShowNotifier::changed, this, &SaleScreenController::_basketChanged);
  _basketChanged();
}

SaleScreenController::~SaleScreenController() { stop(); }

bool SaleScreenController::hasSearch() const { return _inputs.layout.hasSearch(); }

QString SaleScreenController::_staffId() const { return _inputs.session.staffId().value_or(QString()); }

// --- Shared operations ---

void SaleScreenController::toast(const QString& message, ToastKind kind, bool always) {
  if (!_shown) return;
  _lastToast = message;
  emit toastShown(message, toString(kind), always);
}

void SaleScreenController::step(const QString& name) {
  if (_scanStep == name) return;
  _scanStep = name;
  emit scanStepped(name);
  emit scanChanged();
}

bool SaleScreenController::inWastage(const QString& actionId) {
  return actionId == QLatin1String("void-line") || actionId == QLatin1String("profile");
}

bool SaleScreenController::paidOutBeside(CashMovementType type) const {
  if (type != CashMovementType::paidOut || !_inputs.basket || _inputs.basket->empty() || wastage() || _paying)
    return false;
  if (_cashLineKeyed()) return false;
  return _inputs.session.paymentIdle();
}

QList<TillAction> SaleScreenController::quickKeyActionsOnScreen(const PosTemplate& layout) {
  QList<TillAction> actions;
  if (!layout.single(ItemKind::quickKeys) || layout.quickKeyPages.isEmpty()) return actions;
  for (const QuickKey& key : layout.quickKeyPages.first().keys)
    if (const auto action = key.action(); action && !actions.contains(*action)) actions << *action;
  return actions;
}

bool SaleScreenController::refundShownOff(TillAction action) const {
  return action == TillAction::refund && !_inputs.session.refundsOn();
}

void SaleScreenController::setPaying(bool paying) {
  if (_paying == paying) return;
  _paying = paying;
  emit layoutChanged();
}

QString SaleScreenController::focusDescription() const {
  QObject* focused = QGuiApplication::focusObject();
  if (!focused) return QStringLiteral("nothing");
  if (focused->objectName() == QLatin1String("search-field")) return QStringLiteral("product box");
  if (focused->objectName() == QLatin1String("customer-search-field")) return QStringLiteral("customer box");
  return QString::fromLatin1(focused->metaObject()->className());
}

void SaleScreenController::refocus() {
  if (_shown) emit refocusWanted();
}

void SaleScreenController::_detach(QCoro::Task<> task, const QString& phrase) {
  auto run = [](QCoro::Task<> task, QString phrase) -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, phrase);
    }
  };
  QCoro::connect(run(std::move(task), phrase), this, [] {});
}

// --- Lifecycle ---

void SaleScreenController::start() {
  if (_started || !_inputs.basket) return;
  _started = true;
  _inputs.opening.dropButtonLook();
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
      reportError(std::current_exception(), std::nullopt, QStringLiteral("restore the basket"));
    }
    if (!self || !self->_shown) co_return;
    // A card payment left waiting when the till stopped is taken up once the sale is back.
    auto resume = self->_inputs.opening.resumeWaitingCard();
    co_await std::move(resume);
    if (self) self->refocus();
  };
  _detach(open(QPointer(this)), QStringLiteral("open the sale screen"));
}

void SaleScreenController::stop() {
  if (!_shown) return;
  _shown = false;
  _queryTimer.stop();
  _scanWatchdog.stop();
  _clockTimer.stop();
  _queue.clear();
  if (_idChecks)
    _idChecks->stop();
  else
    _ageCheck->dismiss();
  emit layoutChanged();
}

// --- Product box ---

void SaleScreenController::_setQuery(const QString& text) {
  // A card swiped into the box is wiped at once, and what follows of the
  // swipe is swallowed: never searched, never kept.
  if (carriesCardTrack(text)) {
    _swallowingSwipe = true;
    _searchText.clear();
    _query.clear();
    _queryTimer.stop();
    emit searchChanged();
    if (!_debouncedQuery.isEmpty()) {
      _debouncedQuery.clear();
      emit debouncedQueryChanged();
    }
    return;
  }
  if (_queue.busy() && !text.isEmpty()) _typedWhileLooking = true;
  _query = text;
  emit searchChanged();
  _queryTimer.stop();
  if (text.isEmpty() || beginsLikeCardTrack(text)) {
    if (!_debouncedQuery.isEmpty()) {
      _debouncedQuery.clear();
      emit debouncedQueryChanged();
    }
    return;
  }
  _queryTimer.start(kQueryDelay);
}

void SaleScreenController::_setSearch(const QString& text) {
  _searchText = text;
  _setQuery(text.trimmed());
}

void SaleScreenController::_typeIntoSearch(const QString& text) { _setSearch(_searchText + text); }

void SaleScreenController::_clearBox() { _setSearch(QString()); }

void SaleScreenController::_clearBoxIfDigits(const QString& code) {
  if (onlyDigits(code)) _clearBox();
}

bool SaleScreenController::keyDown(const QString& text, bool enter) {
  if (!_shown || _ageCheck->shown()) return false;
  const Instant now = clockSeam().pcNow();
  const bool paused = now - _lastKeyAt >= kSwipePause;
  _lastKeyAt = now;
  if (_swallowingSwipe && !paused) {
    if (enter) _swallowingSwipe = false;
    return true;
  }
  _swallowingSwipe = false;
  std::optional<QString> character;
  if (!text.isEmpty()) character = text;
  return _scanKeys.keyDown(character, enter);
}

bool SaleScreenController::wedgeKeyDown(const QString& text, bool enter) {
  if (!_shown) return false;
  std::optional<QString> character;
  if (!text.isEmpty()) character = text;
  const WedgeBuffer::Result result = _wedge.key(clockSeam().pcNow(), character, enter);
  if (result.scan) _detach(onSubmitted(*result.scan, ScanVia::scannerKeys), QStringLiteral("a scan"));
  return result.taken;
}

void SaleScreenController::textEdited(const QString& text) {
  if (!_shown) return;
  if (const auto codes = pastedCodes(_searchText, text)) {
    // The pasted codes never show in the box: each is handed on in turn.
    emit searchChanged();
    QMetaObject::invokeMethod(
        this,
        [this, codes = *codes] {
          if (!_shown) return;
          for (const QString& code : codes)
            _detach(onSubmitted(code, ScanVia::pasted), QStringLiteral("a pasted code"));
          refocus();
        },
        Qt::QueuedConnection);
    return;
  }
  _setSearch(text);
}

void SaleScreenController::keyWentNowhere(const QString& text) {
  if (!_shown || !hasSearch() || _queue.busy() || text.isEmpty() || !isPrintableKey(text)) return;
  const Instant now = clockSeam().pcNow();
  _fastKeys = now - _lastLostKeyAt < kLostKeyGap ? _fastKeys + 1 : 1;
  _lastLostKeyAt = now;
  if (_fastKeys == kLostKeysReported) emit scanKeysLost(focusDescription());
}

bool SaleScreenController::arrowKey(int step) {
  if (!_shown || _ageCheck->shown() || _paying) return false;
  if (_inputs.session.screenCovered()) return false;
  emit moveLineWanted(step);
  return true;
}

void SaleScreenController::submitSearch() { _detach(onSubmitted(_searchText), QStringLiteral("a search")); }

void SaleScreenController::clearSearch() {
  _clearBox();
  refocus();
}

void SaleScreenController::submit(const QString& text, const QString& via) {
  _detach(onSubmitted(text, scanViaFromText(via).value_or(ScanVia::searchBox)), QStringLiteral("a code"));
}

void SaleScreenController::keypadKey(const QString& key) {
  if (!_shown) return;
  const PadStep pad = padStep(_searchText, key);
  switch (pad.kind) {
    case PadStep::Kind::setText:
      _setSearch(pad.text);
      break;
    case PadStep::Kind::clear:
      _clearBox();
      if (_inputs.basket) _inputs.basket->setPendingQuantity(1);
      break;
    case PadStep::Kind::submit:
      _detach(onSubmitted(pad.text, ScanVia::numberPad), QStringLiteral("a keyed code"));
      break;
    case PadStep::Kind::setMultiplier:
      if (_inputs.basket) _inputs.basket->setPendingQuantity(pad.multiplier);
      _clearBox();
      break;
    case PadStep::Kind::warn:
      toast(pad.text, ToastKind::warning);
      break;
    case PadStep::Kind::nothing:
      break;
  }
  refocus();
}

// --- Search dropdown ---

void SaleScreenController::_searchNow() {
  const QString query = _debouncedQuery;
  bool hasLetter = false;
  for (const QChar c : query)
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
      hasLetter = true;
  const bool styled = _inputs.layout.styledLook();
  const bool shown = _shown && _inputs.catalogue && !_inputs.layout.hasProductButtons() && !query.isEmpty() &&
                     !isTooShortToSearch(query) && (!styled || hasLetter);
  const int asked = ++_searchesAsked;
  if (!shown) {
    if (_dropdownShown || !_results.isEmpty()) {
      _dropdownShown = false;
      _results.clear();
      _resultRows.clear();
      emit searchResultsChanged();
    }
    return;
  }
  auto search = [](QPointer<SaleScreenController> self, std::shared_ptr<CatalogueRepository> catalogue, QString query,
                   int asked) -> QCoro::Task<> {
    ProductQuery wanted;
    wanted.text = query;
    auto find = catalogue->searchProducts(wanted, kSearchResults);
    const QList<Product> found = co_await std::move(find);
    // Only the newest search's answer is shown.
    if (!self || asked != self->_searchesAsked || !self->_shown) co_return;
    self->_results = found;
    self->_resultRows.clear();
    for (const Product& product : found) {
      self->_resultRows << QVariantMap{
          {QStringLiteral("id"), product.id},
          {QStringLiteral("name"), shownProductName(product.displayName())},
          {QStringLiteral("price"),
           product.pricePence && *product.pricePence > 0 ? formatPence(*product.pricePence) : QString()}};
    }
    self->_dropdownShown = true;
    emit self->searchResultsChanged();
  };
  _detach(search(QPointer(this), _inputs.catalogue, query, asked), QStringLiteral("search products"));
}

void SaleScreenController::sellResult(const QString& productId) {
  for (const Product& product : _results) {
    if (product.id != productId) continue;
    _clearBox();
    auto sell = [](QPointer<SaleScreenController> self, Product product) -> QCoro::Task<> {
      auto add = self->addProduct(product, AddRequest{});
      co_await std::move(add);
    };
    _detach(sell(QPointer(this), product), QStringLiteral("sell a search result"));
    return;
  }
}

void SaleScreenController::sellProduct(const QString& productId) {
  auto sell = [](QPointer<SaleScreenController> self, std::shared_ptr<CatalogueRepository> catalogue,
                 QString id) -> QCoro::Task<> {
    const std::optional<Product> product = co_await catalogue->productById(id);
    if (!self) co_return;
    if (!product) {
      self->toast(QStringLiteral("That product is no longer sold here."), ToastKind::error);
      co_return;
    }
    auto add = self->addProduct(*product, AddRequest{});
    co_await std::move(add);
  };
  _detach(sell(QPointer(this), _inputs.catalogue, productId), QStringLiteral("sell a product key"));
}

// --- Department keys ---

void SaleScreenController::departmentKey(const QString& departmentId) {
  _detach(sellDepartment(departmentId), QStringLiteral("department key"));
}

QCoro::Task<> SaleScreenController::sellDepartment(QString departmentId, bool needPrice,
                                                   std::optional<std::int64_t> price) {
  QPointer self(this);
  if (!_inputs.basket || !_inputs.catalogue) co_return;
  if (wastage()) {
    toast(QStringLiteral("Scan or pick the item you are throwing away."), ToastKind::warning);
    refocus();
    co_return;
  }
  if (refuseForCashbackSale()) co_return;
  if (needPrice && !price) {
    toast(QStringLiteral("Enter the price first."), ToastKind::warning);
    refocus();
    co_return;
  }
  try {
    auto catalogue = _inputs.catalogue;
    auto find = catalogue->departmentItem(departmentId);
    const std::optional<Product> product = co_await std::move(find);
    if (!self || !_shown) co_return;
    if (!product) {
      toast(QStringLiteral("This key isn’t ready yet. Try again in a minute."), ToastKind::warning);
      refocus();
      co_return;
    }
    auto allow = _inputs.questions.allowDepartmentSale();
    const bool allowed = co_await std::move(allow);
    if (!self || !_shown) co_return;
    if (!allowed) {
      refocus();
      co_return;
    }
    if (price && *price > kMostKeyedPence) {
      toast(QStringLiteral("The most you can key is ") + formatPence(kMostKeyedPence) + QLatin1Char('.'),
            ToastKind::warning);
      _clearBox();
      refocus();
      co_return;
    }
    if (price) _clearBox();
    AddRequest request;
    request.price = price;
    auto add = addProduct(*product, request);
    co_await std::move(add);
  } catch (...) {
    if (self && _shown)
      toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("department key"),
                          QStringLiteral("Couldn’t add that. Try again.")),
            ToastKind::error);
  }
}

// --- Sale panel ---

void SaleScreenController::_basketChanged() {
  if (!_inputs.basket) return;
  const BasketPtr& basket = _inputs.basket->basket();
  // One sale giving way to another (not the first line of a new one) is the
  // only change that redraws the whole list.
  const bool otherSale = _saleId && basket->id && *_saleId != *basket->id;
  _saleId = basket->id;
  _lines->setRows(saleLineRows(*basket, wastage()), otherSale);
  _panel = salePanelTexts(*basket, wastage(),
                          _inputs.endedOnShow ? _inputs.endedOnShow->sale() : std::optional<CompletedSale>());
  const int live = _lines->count();
  const bool grew = live > _liveLines;
  _liveLines = live;
  QStringList ids;
  for (const SaleLineRow& row : _lines->rows()) ids << row.id;
  const QString selected =
      basket->selectedLineId && ids.contains(*basket->selectedLineId) ? *basket->selectedLineId : QString();
  const bool moved = selected != _selectedLine;
  _selectedLine = selected;
  emit basketChanged();
  if (grew)
    emit lineAdded();
  else if (moved && !selected.isEmpty())
    emit lineSelected(selected, ids);
}

void SaleScreenController::tapLine(const QString& lineId) {
  if (!_inputs.basket) return;
  _inputs.basket->select(lineId);
  emit editLineWanted(lineId);
}

void SaleScreenController::stepLine(const QString& lineId, int delta) {
  if (!_inputs.basket) return;
  const BasketLinePtr line = _inputs.basket->basket()->lineById(lineId);
  if (!line || line->quantity + delta < 1) return;
  auto change = [](QPointer<SaleScreenController> self, BasketNotifier* basket, QString lineId, int quantity,
                   QString staffId) -> QCoro::Task<> {
    std::optional<QString> approver;
    if (!staffId.isEmpty()) approver = staffId;
    const bool changed = co_await basket->setQuantity(lineId, quantity, approver);
    if (self && !changed)
      self->toast(QStringLiteral("That sale is too big. Take something off, or sell it in two."), ToastKind::warning);
    if (self) self->refocus();
  };
  _detach(change(QPointer(this), _inputs.basket, lineId, line->quantity + delta, _staffId()),
          QStringLiteral("change line"));
}

void SaleScreenController::chargeTapped() {
  if (_panel.chargeEnabled) emit chargeWanted();
}

// --- Scan pipeline ---

QCoro::Task<> SaleScreenController::onSubmitted(QString text, ScanVia via, bool queued) {
  QPointer self(this);
  const QString trimmed = text.trimmed();
  // A swiped card's track goes no further than this, and nothing of it stays.
  if (carriesCardTrack(trimmed)) {
    if (carriesCardTrack(_searchText)) _clearBox();
    if (queued) _runNext();
    co_return;
  }
  const QString code = collapseRepeatedScan(trimmed);
  if (code.isEmpty()) {
    if (queued) _runNext();
    co_return;
  }
  if (via == ScanVia::scannerKeys && !queued && _doubleScanGuard.isRepeat(code, clockSeam().steadyNow())) {
    _logDoubleScan(code);
    co_return;
  }
  if (_inputs.basket && via != ScanVia::scannerKeys && via != ScanVia::pasted && isKeyedPrice(code)) {
    if (const BasketLinePtr waiting = _inputs.basket->basket()->firstPriceNeeded()) {
      const std::int64_t pence = penceKeyed(code).value_or(0);
      _inputs.questions.priceLine(waiting->id, pence);
      _clearBox();
      if (queued) _runNext();
      co_return;
    }
  }
  if (!queued) {
    switch (_queue.admit(Submission{code, via})) {
      case ScanQueue::Admit::full:
        emit scanQueueFull(_queue.waiting(), _scanStep);
        _clearBoxIfDigits(code);
        co_return;
      case ScanQueue::Admit::queued:
        _clearBoxIfDigits(code);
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
  _clearBoxIfDigits(code);
  emit scanChanged();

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
  // Scanner digits that landed in the box while the look-up ran are no search.
  if (_typedWhileLooking && _shown && onlyDigits(_searchText)) _clearBox();
  _typedWhileLooking = false;
  _runNext();
  if (error) std::rethrow_exception(error);
}

void SaleScreenController::_runNext() {
  if (!_shown) {
    _queue.clear();
    emit scanChanged();
    return;
  }
  const std::optional<Submission> next = _queue.finish();
  emit scanChanged();
  if (!next) return;
  _detach(onSubmitted(next->code, next->via, true), QStringLiteral("a queued scan"));
}

void SaleScreenController::_watchScan() {
  _scanWatchdog.stop();
  _scanWatchdog.start(kStuckScan);
}

void SaleScreenController::_logScan(const QString& code, ScanVia via, const std::optional<QString>& outcome,
                                    Millis took) {
  emit scanLogged(static_cast<int>(code.size()), took.count(), outcome.value_or(QString()), toText(via));
  DeviceLogEntry entry = DeviceLog::newEntry(LogSource::scanner, QStringLiteral("scan"), !outcome.has_value());
  entry.ms = took.count();
  entry.device = toText(via);
  entry.code = outcome;
  entry.detail = redact(code);
  _inputs.records.log(std::move(entry));
}

void SaleScreenController::_logDoubleScan(const QString& code) {
  DeviceLogEntry entry = DeviceLog::newEntry(LogSource::scanner, QStringLiteral("scan"), true);
  entry.device = toText(ScanVia::scannerKeys);
  entry.code = QStringLiteral("double_scan_ignored");
  entry.detail = redact(code);
  _inputs.records.log(std::move(entry));
}

void SaleScreenController::_soundUnknownBarcode() {
  _detach(_inputs.records.unknownBarcodeSound(), QStringLiteral("play the unknown barcode sound"));
}

QCoro::Task<> SaleScreenController::_lookUp(QString code, ScanVia via) {
  QPointer self(this);
  const bool counted = via == ScanVia::scannerKeys || via == ScanVia::pasted || onlyDigits(code);
  const auto started = clockSeam().steadyNow();
  const bool inWastage = wastage();
  LookUpContext context;
  context.refundsOn = _inputs.session.refundsOn();
  context.wastage = inWastage;
  context.cashbackOnItsOwn = _inputs.basket && _inputs.basket->cashbackOnItsOwn();
  context.step = [self](const QString& name) {
    if (self) self->step(name);
  };
  auto catalogue = _inputs.catalogue;
  auto lookUp = lookUpCode(*catalogue, code, context);
  const CodeLookUp found = co_await std::move(lookUp);
  if (!self || !_shown) co_return;
  const auto took = std::chrono::duration_cast<Millis>(clockSeam().steadyNow() - started);
  if (counted && found.logged) _logScan(code, via, found.outcome, took);
  if (counted && found.kind == CodeLookUp::Kind::product && found.catalogueTime && _inputs.scanStats)
    _detach(_inputs.scanStats->record(ScanSource::shop, found.catalogueTime->count()), QStringLiteral("count a scan"));

  using Kind = CodeLookUp::Kind;
  auto warn = [this](const QString& message) {
    _clearBox();
    toast(message, ToastKind::warning);
    refocus();
  };
  switch (found.kind) {
    case Kind::product: {
      _clearBox();
      const Product& product = *found.product;
      if (found.pack > 1 && product.saleUnit == SaleUnit::each && !(inWastage && !product.ranged) && _inputs.basket)
        _inputs.basket->setPendingQuantity(static_cast<int>(found.pack * _inputs.basket->basket()->pendingQuantity));
      step(QStringLiteral("add to sale"));
      AddRequest request;
      request.label = found.label;
      auto add = addProduct(product, request);
      co_await std::move(add);
      break;
    }
    case Kind::reduced: {
      _clearBox();
      AddRequest request;
      request.reduction = found.reduction;
      auto add = addProduct(*found.product, request);
      co_await std::move(add);
      break;
    }
    case Kind::member:
      emit memberCodeScanned(code);
      break;
    case Kind::receipt:
      _clearBox();
      _inputs.receipts.receiptScanned(code);
      break;
    case Kind::cashbackOnItsOwn:
      refuseForCashbackSale();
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
      _clearBox();
      _soundUnknownBarcode();
      emit scaleLabelQuickAddWanted(code);
      refocus();
      break;
    case Kind::scaleLabelUnknown:
      warn(QStringLiteral("We can’t find this item. Check the label or key the product in."));
      break;
    case Kind::scaleLabelMismatch:
      warn(QStringLiteral("This label doesn’t match the product. Key the product in."));
      break;
    case Kind::notForSale:
      _clearBox();
      toast(found.name + QStringLiteral(" isn’t for sale right now. Ask a manager."), ToastKind::info);
      refocus();
      break;
    case Kind::unknownBarcode:
    case Kind::unknownWords: {
      // Quick add belongs to its own dialog; the screen says what it could not find.
      const bool asBarcode = found.kind == Kind::unknownBarcode;
      // An unknown barcode is also heard, so staff look up from the scanner.
      if (asBarcode && !inWastage) _soundUnknownBarcode();
      warn(QStringLiteral("We can’t find ") + found.code);
      if (!inWastage) emit quickAddWanted(found.code, asBarcode);
      break;
    }
    case Kind::nothing:
      break;
    case Kind::failed:
      toast(describeError(found.error, std::nullopt, found.phrase, found.fallback), ToastKind::error);
      refocus();
      break;
  }
}

// --- Adding products ---

bool SaleScreenController::refuseForCashbackSale() {
  if (!_inputs.basket || !_inputs.basket->cashbackOnItsOwn()) return false;
  _clearBox();
  toast(QStringLiteral("Finish the cashback, or take it off, first."), ToastKind::warning);
  refocus();
  return true;
}

std::optional<QString> SaleScreenController::_cashLineKeyed() const {
  if (!_inputs.cashLines) return std::nullopt;
  for (const CashLine& line : _inputs.cashLines->lines())
    if (line.type != CashMovementType::paidOut) return labelOf(line.type);
  return std::nullopt;
}

bool SaleScreenController::refuseForCashLine() {
  const std::optional<QString> keyed = _cashLineKeyed();
  if (!keyed) return false;
  _clearBox();
  toast(QStringLiteral("Finish the ") + *keyed + QStringLiteral(" first. Void line takes it off."), ToastKind::warning);
  refocus();
  return true;
}

QCoro::Task<bool> SaleScreenController::addProduct(Product product, AddRequest request) {
  QPointer self(this);
  if (!_inputs.basket || refuseForCashbackSale() || refuseForCashLine()) co_return false;
  const bool inWastage = wastage();
  if (inWastage && !product.ranged) {
    const QString code = product.barcode.value_or(product.pluCode.value_or(product.displayName()));
    toast(QStringLiteral("We can’t find ") + code, ToastKind::warning);
    refocus();
    co_return false;
  }
  if (!inWastage && _inputs.basket->refuseOverLimit(product)) {
    refocus();
    co_return false;
  }
  auto idCheck = _idChecks->check(product, inWastage);
  const std::optional<SaleIdChecks::Result> check = co_await std::move(idCheck);
  if (!self || !check) co_return false;
  if (check->refused) {
    QString why = QStringLiteral("This item wasn’t added.");
    if (!check->answer)
      why = QStringLiteral("Tobacco was refused on this sale.");
    else if (check->answer->reason == RefusalReason::noId)
      why = QStringLiteral("No ID, so this item wasn’t added.");
    toast(why, ToastKind::warning);
    refocus();
    co_return false;
  }
  auto addChecked = _addChecked(product, request, *check, inWastage);
  const bool added = co_await std::move(addChecked);
  if (!self) co_return added;
  // The journal keeps every ID check, passed or not.
  if (check->answer && _shown) _inputs.basket->logAgeCheck(product, *check->plan.age, *check->answer, added);
  refocus();
  co_return added;
}

QCoro::Task<bool> SaleScreenController::_addChecked(Product product, AddRequest request,
                                                    const SaleIdChecks::Result& check, bool wastage) {
  QPointer self(this);
  if (!_shown) co_return false;
  const std::optional<ScaleSale> sale = request.label ? request.label->saleOf(product) : std::nullopt;
  std::optional<std::int64_t> unitPrice;
  if (sale && sale->pricePence) unitPrice = sale->pricePence;
  if (!unitPrice && !hasOwnPrice(product)) unitPrice = request.price;
  const bool weighed = product.saleUnit != SaleUnit::each;

  bool askedPrice = false;
  if (!hasOwnPrice(product) && !unitPrice && (weighed || _inputs.questions.asksPrices())) {
    if (!_inputs.questions.asksPrices()) co_return false;
    auto ask = _inputs.questions.askPrice(product);
    unitPrice = co_await std::move(ask);
    if (!self || !_shown || !unitPrice) co_return false;
    askedPrice = true;
  }
  std::optional<std::int64_t> quantity;
  if (sale && sale->milli) quantity = sale->milli;
  if (weighed && !quantity) {
    auto ask = _inputs.weighed.askWeight(product, unitPrice);
    quantity = co_await std::move(ask);
    if (!self || !_shown || !quantity) co_return false;
  }
  BasketNotifier& basket = *_inputs.basket;
  if (request.reduction && !wastage) {
    const std::int64_t wanted = quantity.value_or(std::int64_t(basket.basket()->pendingQuantity) * 1000);
    if (wanted + basket.basket()->reducedMilli(request.reduction->id) > request.reduction->leftMilli) {
      toast(QStringLiteral("All the reduced ones have been sold. Scan the product’s own barcode."), ToastKind::warning);
      co_return false;
    }
  }
  BasketNotifier::AddOptions options;
  options.unitPricePence = unitPrice;
  options.quantityMilli = quantity;
  if (request.label && sale && !wastage) options.scannedCode = request.label->code;
  if (request.reduction && !wastage)
    options.reduction = LineReduction{request.reduction->id, request.reduction->pricePence};
  if (check.answer) {
    options.ageChecked = check.plan.age;
    options.lookedAge = check.answer->lookedAge;
  }
  options.bornBanChecked = check.plan.askBan;
  const AddOutcome outcome = basket.add(product, options);
  if (outcome == AddOutcome::added) {
    // A price asked for, or keyed before a quick key, holds for the rest of the day.
    if (!wastage && unitPrice && (askedPrice || request.keyedOnPad) && _inputs.catalogue) {
      auto keep = [](std::shared_ptr<CatalogueRepository> catalogue, QString productId, std::int64_t price,
                     QString staffId) -> QCoro::Task<> {
        co_await catalogue->rememberDayPrice(productId, price, staffId);
      };
      _detach(keep(_inputs.catalogue, product.id, *unitPrice, _staffId()), QStringLiteral("keep a price for today"));
    }
    co_return true;
  }
  _tellNotAdded(outcome);
  co_return false;
}

void SaleScreenController::_tellNotAdded(AddOutcome outcome) {
  switch (outcome) {
    case AddOutcome::cashbackOnItsOwn:
      toast(QStringLiteral("Finish the cashback, or take it off, first."), ToastKind::warning);
      break;
    case AddOutcome::tooBig:
      toast(QStringLiteral("That sale is too big. Take something off, or sell it in two."), ToastKind::warning);
      break;
    // The left-open panel and the limit warning already say why.
    case AddOutcome::added:
    case AddOutcome::leftOpen:
    case AddOutcome::overLimit:
      break;
  }
}

// --- Quick products and selling again ---

void SaleScreenController::quickProduct(const QString& productId) {
  auto sell = [](QPointer<SaleScreenController> self, std::shared_ptr<CatalogueRepository> catalogue,
                 QString id) -> QCoro::Task<> {
    const std::optional<Product> product = co_await catalogue->productById(id);
    if (!self) co_return;
    if (!product) {
      self->toast(QStringLiteral("That product is no longer sold here."), ToastKind::error);
      co_return;
    }
    auto add = self->sellQuickProduct(*product);
    co_await std::move(add);
  };
  if (_inputs.catalogue) _detach(sell(QPointer(this), _inputs.catalogue, productId), QStringLiteral("quick product"));
}

QCoro::Task<> SaleScreenController::sellQuickProduct(Product product) {
  QPointer self(this);
  if (refuseForCashbackSale()) co_return;
  const QString keyed = _searchText.trimmed();
  const std::optional<std::int64_t> pence = isKeyedPrice(keyed) ? keyedPrice(keyed) : std::nullopt;
  if (pence && !wastage()) {
    if (hasOwnPrice(product)) {
      toast(QStringLiteral("This item has its own price. Press Clear, then tap it."), ToastKind::warning);
      refocus();
      co_return;
    }
    if (*pence > kMostKeyedPence) {
      toast(QStringLiteral("The most you can key is ") + formatPence(kMostKeyedPence) + QLatin1Char('.'),
            ToastKind::warning);
      _clearBox();
      refocus();
      co_return;
    }
    auto ask = _inputs.questions.mayEnterPrice();
    const bool allowed = co_await std::move(ask);
    if (!self || !_shown) co_return;
    if (!allowed) {
      refocus();
      co_return;
    }
    _clearBox();
    AddRequest request;
    request.price = pence;
    request.keyedOnPad = true;
    auto add = addProduct(product, request);
    co_await std::move(add);
    co_return;
  }
  auto add = addProduct(product, AddRequest{});
  co_await std::move(add);
}

void SaleScreenController::sellLineAgain(const QString& lineId) {
  _detach(sellAgain(lineId), QStringLiteral("selling a voided item again"));
}

QCoro::Task<> SaleScreenController::sellAgain(QString lineId) {
  QPointer self(this);
  if (!_inputs.basket || refuseForCashbackSale()) co_return;
  const BasketLinePtr line = _inputs.basket->basket()->lineById(lineId);
  if (!line || !line->voided) {
    refocus();
    co_return;
  }
  try {
    auto ask = _inputs.questions.askAddAgain(*line);
    const std::optional<int> count = co_await std::move(ask);
    if (!self || !_shown) co_return;
    std::optional<std::int64_t> price;
    bool sell = count.has_value() && *count > 0;
    if (sell && line->priceNeeded && !line->weighed() && !hasOwnPrice(line->product)) {
      sell = false;
      if (_inputs.questions.asksPrices()) {
        auto askPrice = _inputs.questions.askPrice(line->product);
        price = co_await std::move(askPrice);
        if (!self || !_shown) co_return;
        sell = price.has_value();
      }
    }
    if (sell && !_inputs.basket->addAgain(lineId, price, *count))
      _tellNotAdded(_inputs.basket->cashbackOnItsOwn() ? AddOutcome::cashbackOnItsOwn : AddOutcome::tooBig);
  } catch (...) {
    if (!self || !_shown) co_return;
    toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("selling a voided item again")),
          ToastKind::error);
  }
  refocus();
}

// --- ID checks ---

QCoro::Task<> SaleScreenController::productCheckOnSale(std::function<QCoro::Task<>()> showCheck) {
  QPointer self(this);
  if (!_inputs.basket) co_return;
  BasketNotifier* basket = _inputs.basket;
  auto ageOf = [](const Product& product) { return product.ageRestricted ? product.minAge.value_or(18) : 0; };
  struct Noted {
    QString productId;
    int age = 0;
    bool bornBan = false;
  };
  QList<Noted> noted;
  QSet<QString> seen;
  for (const BasketLinePtr& line : basket->basket()->liveLines()) {
    if (seen.contains(line->product.id)) continue;
    seen.insert(line->product.id);
    noted << Noted{line->product.id, ageOf(line->product), line->product.bornBan};
  }
  try {
    if (showCheck) {
      auto check = showCheck();
      co_await std::move(check);
    }
    if (!self || !_shown || wastage()) co_return;
    for (const Noted& before : noted) {
      BasketLinePtr now;
      for (const BasketLinePtr& line : basket->basket()->liveLines()) {
        if (line->product.id == before.productId) {
          now = line;
          break;
        }
      }
      if (!now) continue;
      const Product product = now->product;
      if (ageOf(product) <= before.age && (before.bornBan || !product.bornBan)) continue;
      auto idCheck = _idChecks->check(product, false);
      const std::optional<SaleIdChecks::Result> check = co_await std::move(idCheck);
      if (!self || !check) co_return;
      if (check->refused) {
        std::optional<QString> staffId;
        if (!_staffId().isEmpty()) staffId = _staffId();
        auto takeOff = basket->voidProduct(product.id, staffId);
        co_await std::move(takeOff);
        if (!self) co_return;
        const bool noId = check->answer && check->answer->reason == RefusalReason::noId;
        toast(noId ? QStringLiteral("No ID, so this item was taken off the sale.")
                   : QStringLiteral("This item was taken off the sale."),
              ToastKind::warning);
      } else if (check->answer && check->plan.age) {
        basket->idChecked(*check->plan.age, check->plan.askBan, check->answer->lookedAge);
        basket->logAgeCheck(product, *check->plan.age, *check->answer, true);
      }
    }
  } catch (...) {
    if (self && _shown)
      toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("ID check after product check")),
            ToastKind::error);
  }
}
