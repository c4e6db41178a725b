/*
 * Runs a product check from typed or scanned text to the card on screen. type() waits for a pause
 * and then searches, while submit() leads to check(), which tries the shop's products, then scale
 * labels, then not-for-sale names, and finally askOnline(). The paths write their results into the
 * same answer fields and call redraw(), from which view() and the card follow. Look-ups are
 * coroutines that can outlive the dialog, so after a wait they test a QPointer first, and then the
 * generation or _closed, before they touch the answer.
 */
#include "features/product_check/presentation/price_check/price_check_dialog.h"

#include <QQuickItem>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "core/db/local/scan_stats.h"
#include "features/product_check/domain/check_rules.h"
#include "features/product_check/domain/diagnostic_name.h"
#include "features/sale/domain/online_price.h"
#include "features/sale/domain/product_query.h"
#include "features/sale/domain/scan_classification.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/platform/stopwatch.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

// Empty text gives false, so an empty code never counts as a number.
bool allDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    if (!c.isDigit()) return false;
  }
  return true;
}

}  // namespace

QString diagnosticName(PriceCheckDialogController::Asked asked) { return diagnosticName(u"_Asked", toText(asked)); }

QString toText(PriceCheckDialogController::Asked asked) {
  switch (asked) {
    case PriceCheckDialogController::Asked::no:
      return QStringLiteral("no");
    case PriceCheckDialogController::Asked::asking:
      return QStringLiteral("asking");
    case PriceCheckDialogController::Asked::failed:
      return QStringLiteral("failed");
    case PriceCheckDialogController::Asked::nobody:
      return QStringLiteral("nobody");
  }
  return QString();
}

// The services are held mostly as references, so the objects behind them must outlive this
// controller.
PriceCheckDialogController::PriceCheckDialogController(PriceCheckRequest request, PriceCheckServices services,
                                                       QObject* parent)
    : QObject(parent), _request(std::move(request)), _services(services) {
  _typing.setSingleShot(true);
  connect(&_typing, &SeamTimer::timeout, this, [this] {
    // The job is moved out before it runs, so it runs once and may itself set or clear _typingDue
    // without destroying the function being executed.
    if (auto due = std::exchange(_typingDue, {})) due();
  });
}

PriceCheckDialogController::~PriceCheckDialogController() { _typing.stop(); }

// The view is derived from the answer fields, never stored. An error wins over everything and
// leads back to "search"; a product or found details win over the state of the online question.
QString PriceCheckDialogController::view() const {
  if (!_error && (_shown || _found)) return QStringLiteral("found");
  if (!_error && _asked != Asked::no) return QStringLiteral("online");
  return QStringLiteral("search");
}

QVariantList PriceCheckDialogController::matches() const {
  QVariantList rows;
  for (const Product& product : _matches) {
    // A missing price is treated as 0, and 0 reads "Open price"; 250 goes to formatPence().
    const std::int64_t price = product.pricePence.value_or(0);
    rows << QVariantMap{{QStringLiteral("id"), product.id},
                        {QStringLiteral("name"), product.displayName()},
                        {QStringLiteral("price"), price > 0 ? formatPence(price) : QStringLiteral("Open price")}};
  }
  return rows;
}

// _answered separates "looked and found nothing" from "not looked yet". typingSearch() leaves it
// false when it finds nothing, so an unfinished code does not bring up "No product found."
QString PriceCheckDialogController::note() const {
  if (_error || !_matches.isEmpty()) return QString();
  if (_notForSaleName) return notForSaleWords(*_notForSaleName);
  if (_answered) return kNoProduct;
  return QString();
}

QString PriceCheckDialogController::askedWords() const {
  switch (_asked) {
    case Asked::asking:
      return kChecking;
    case Asked::failed:
      return kCantCheck;
    case Asked::nobody:
      return kNotFound;
    case Asked::no:
      break;
  }
  return QString();
}

QString PriceCheckDialogController::cardKey() const {
  if (_shown) return QStringLiteral("price-check-found-") + _shown->id;
  if (_found) return QStringLiteral("price-check-online-") + _askedCode;
  return QString();
}

QString PriceCheckDialogController::codeOf(const QString& text) { return collapseRepeatedScan(text.trimmed()); }

void PriceCheckDialogController::setSearchText(const QString& text) {
  if (_searchText == text) return;
  _searchText = text;
  emit searchTextChanged();
}

// Leaves _error, _matches, _askedCode and _lastCode alone; callers reset those themselves where
// needed. As _lastCode survives, submit() tests it together with _shown.
void PriceCheckDialogController::clearAnswer() {
  _shownCode.reset();
  _shown.reset();
  _notForSaleName.reset();
  _found.reset();
  _answered = false;
  _asked = Asked::no;
}

void PriceCheckDialogController::redraw() {
  remakeCard();
  emit changed();
}

// Compares a text key of what should be on the card with _cardFor, the key of what is there. Code
// 12345678, name Tea, 250 pence and no catalogue give "online 12345678 Tea 250 ". If the price
// becomes 260 the key differs but still starts with "online 12345678 ", so the existing card is
// offered the new details before a new one is made.
void PriceCheckDialogController::remakeCard() {
  // The card is made again only for another product or other found details:
  // a redraw of the same answer keeps what staff did on it.
  QString wanted;
  if (view() == u"found") {
    if (_shown)
      wanted = QStringLiteral("ours ") + _shown->id;
    else
      wanted = QStringLiteral("online ") + _askedCode + QLatin1Char(' ') + _found->name + QLatin1Char(' ') +
               QString::number(_found->startPence().value_or(-1)) + QLatin1Char(' ') + _found->catalogue.value_or(QString());
  }
  if (wanted == _cardFor) return;
  // Newer details of the code on the card: it keeps what staff did on it.
  const QString sameCode = QStringLiteral("online ") + _askedCode + QLatin1Char(' ');
  if (!wanted.isEmpty() && !_shown && _found && _card.controller && _cardFor.startsWith(sameCode) &&
      _services.cards.foundAgain(_card, FoundOnlineShown{_askedCode, *_found})) {
    _cardFor = wanted;
    return;
  }
  // The old controller is only detached here and deleted through the event loop at the end,
  // because QML may still be bound to it until changed() is emitted.
  QObject* old = std::exchange(_card.controller, nullptr);
  _card = PriceCheckCard{};
  _cardFor = wanted;
  if (!wanted.isEmpty() && _shown) {
    // The sale note and the scanned code belong to the line the dialog was opened on, so they are
    // passed on only while that same product is shown.
    const bool opening = _request.product && _request.product->id == _shown->id;
    OurProductShown shown;
    shown.product = *_shown;
    if (opening) shown.saleNote = _request.saleNote;
    shown.shownCode = _shownCode;
    if (!shown.shownCode && opening) shown.shownCode = _request.scannedCode;
    shown.keyboardUp = _keyboardUp;
    _card = _services.cards.ourProduct(std::move(shown), *this);
  } else if (!wanted.isEmpty() && _found) {
    _card = _services.cards.foundOnline(FoundOnlineShown{_askedCode, *_found, _keyboardUp}, *this);
  }
  if (_card.controller) _card.controller->setParent(this);
  if (old) old->deleteLater();
}

// Must run while _found, _askedCode and view() still describe the form, so type() calls it before
// clearAnswer(). Our own product's card is never set aside.
void PriceCheckDialogController::setFormAside() {
  if (_shown || !_found || !_card.controller || view() != u"found") return;
  dropFormAside();
  // Emptying _card and _cardFor together is what saves the form: the next remakeCard() wants no
  // card, finds the empty key already in place and deletes nothing.
  _asideCard = std::exchange(_card, PriceCheckCard{});
  _asideFor = std::exchange(_cardFor, QString());
  _asideCode = _askedCode;
  _asideFound = _found;
}

// Restores the answer fields along with the card, so that the key remakeCard() works out equals
// the restored _cardFor and redraw() keeps the form. Returns false, changing nothing, when no form
// is aside or it belongs to another code.
bool PriceCheckDialogController::takeFormBack(const QString& code) {
  if (!_asideCard.controller || code != _asideCode) return false;
  // Drops the answers of look-ups still running, which would otherwise replace the restored form.
  ++_generation;
  clearAnswer();
  _error.reset();
  _matches.clear();
  _askedCode = code;
  _found = std::exchange(_asideFound, std::nullopt);
  _answered = true;
  QObject* old = std::exchange(_card.controller, nullptr);
  if (old) old->deleteLater();
  _card = std::exchange(_asideCard, PriceCheckCard{});
  _cardFor = std::exchange(_asideFor, QString());
  // setKeyboardUp() tells only the card on show, so a form coming back has to be told the present
  // state.
  _services.cards.keyboardUp(_card, _keyboardUp);
  setSearchText(code);
  redraw();
  markReadyForNext();
  return true;
}

void PriceCheckDialogController::dropFormAside() {
  if (QObject* aside = std::exchange(_asideCard.controller, nullptr)) aside->deleteLater();
  _asideCard = PriceCheckCard{};
  _asideFor.clear();
  _asideCode.clear();
  _asideFound.reset();
}

void PriceCheckDialogController::setKeyboardUp(bool up) {
  if (up == _keyboardUp) return;
  _keyboardUp = up;
  if (_card.controller) _services.cards.keyboardUp(_card, up);
}

void PriceCheckDialogController::markReadyForNext() {
  _readyForNext = true;
  emit changed();
  emit selectAllWanted();
}

// Also used when an online check starts, with no product yet; the search text then stays as it is.
// For a product, the box takes the code its sale line was scanned with, if it is the one the
// dialog was opened on, and otherwise its barcode. With neither, the text is left alone.
void PriceCheckDialogController::showFound() {
  emit keyboardHideWanted();
  if (_shown) {
    const bool opening = _request.product && _request.product->id == _shown->id;
    QString code = opening ? _request.scannedCode.value_or(QString()) : QString();
    if (code.isEmpty()) code = _shown->barcode.value_or(QString());
    if (!code.isEmpty()) setSearchText(code);
  }
  markReadyForNext();
}

// Setting _error turns view() to "search", so the redraw also removes any card. Callers first make
// sure that their look-up still counts.
void PriceCheckDialogController::failed(const std::exception_ptr& error, const QString& phrase) {
  _error = describeError(error, std::nullopt, phrase);
  redraw();
}

QCoro::Task<> PriceCheckDialogController::journal(Product product) {
  co_await _services.journal.logPriceCheck(std::move(product), _request.actorId);
}

// Every edit cancels the pending search and clears the old answer at once, but the catalogue is
// asked only after the typing pause. Empty text and codes that are not a product's start no
// search.
void PriceCheckDialogController::type(const QString& text) {
  if (_closed) return;
  _typing.stop();
  _typingDue = {};
  _readyForNext = false;
  setSearchText(text);
  setFormAside();
  const QString code = codeOf(text);
  const bool nameSearch = isNameSearch(code);
  // If this edit gets generation 5 and the next one raises it to 6, current(5) is false and the
  // older search's answer is dropped.
  const int generation = ++_generation;
  clearAnswer();
  const bool notAProduct = isNotAProductCode(code);
  if (notAProduct)
    _error = kNotAProduct;
  else
    _error.reset();
  // A name search keeps the rows it shows until new ones come.
  if (!nameSearch) _matches.clear();
  redraw();
  if (code.isEmpty() || notAProduct) return;
  _typingDue = [this, code, nameSearch, generation] {
    auto searching = reportingFailures(typingSearch(code, nameSearch, generation), QStringLiteral("price check search"));
  };
  _typing.start(kTypingPause);
}

// Name searches fill the rows; anything else is looked up as a product code and then as a scale
// label. Finding nothing changes nothing on screen, since staff may still be typing, and the
// online sources are asked only through check().
QCoro::Task<> PriceCheckDialogController::typingSearch(QString code, bool nameSearch, int generation) {
  const QPointer<PriceCheckDialogController> self(this);
  try {
    if (nameSearch) {
      ProductQuery query;
      query.text = code;
      query.nearWords = true;
      const QList<Product> found = co_await _services.catalogue.searchProducts(query, kMostMatches);
      if (!self || !current(generation)) co_return;
      _matches = found;
      redraw();
      co_return;
    }
    const ScannedProduct scanned = co_await findScanned(_services.catalogue, code);
    if (!self) co_return;
    std::optional<Product> product = scanned.product;
    bool fromLabel = false;
    if (!product) {
      const std::optional<ScaleScan> label = co_await _services.catalogue.findScaleLabel(code);
      if (!self) co_return;
      if (label && label->product) {
        product = label->product;
        fromLabel = true;
      }
    }
    if (!product || !current(generation)) co_return;
    // A short code is a PLU: offered as a row to tap rather than opened.
    if (code.size() < 8) {
      // A 4-character code gives a row, while a 13-character one goes on to open the card. The row
      // is not journalled here; pickProduct() does that when it is tapped.
      _matches = {*product};
      redraw();
      co_return;
    }
    // Journalled before it is shown: if journalling fails, the catch shows the error and the
    // product does not appear.
    co_await journal(*product);
    if (!self || !current(generation)) co_return;
    _answered = true;
    _shown = product;
    _lastCode = code;
    if (fromLabel)
      _shownCode = code;
    else
      _shownCode.reset();
    redraw();
    showFound();
  } catch (...) {
    if (self && self->current(generation)) failed(std::current_exception(), QStringLiteral("price check search"));
  }
}

void PriceCheckDialogController::submit() {
  if (_closed) return;
  const QString code = codeOf(_searchText);
  if (code.isEmpty()) return;
  if (isNotAProductCode(code)) {
    clearAnswer();
    _matches.clear();
    _error = kNotAProduct;
    redraw();
    markReadyForNext();
    return;
  }
  // check() clears the rows at once, so Enter on words with rows on show must not go straight
  // there. The code is first looked up quietly, and the rows stay if it is no product's.
  const bool onlyIfACode = isTooShortToSearch(code) || (isNameSearch(code) && !_matches.isEmpty());
  if (!isTooShortToSearch(code) && _shown && _lastCode == code) {
    // The same scan again neither looks up nor journals again.
    markReadyForNext();
    return;
  }
  if (!onlyIfACode) {
    auto checking = reportingFailures(check(code), QStringLiteral("price check"));
    return;
  }
  // Words and letters go further only when they are some product's code.
  const QPointer<PriceCheckDialogController> self(this);
  // The pointer and the code are parameters, not captures: a coroutine keeps its parameters in its
  // own frame, whereas captures would die with this lambda when submit() returns.
  auto lookUp = [](QPointer<PriceCheckDialogController> self, QString code) -> QCoro::Task<> {
    bool known = false;
    try {
      const ScannedProduct scanned = co_await findScanned(self->_services.catalogue, code);
      if (!self) co_return;
      known = scanned.product.has_value();
    } catch (...) {
      if (self && !self->_closed) self->failed(std::current_exception(), QStringLiteral("price check"));
      co_return;
    }
    if (known && !self->_closed) co_await self->check(code);
  };
  auto looking = reportingFailures(lookUp(self, code), QStringLiteral("price check"));
}

// The full look-up behind Enter or a scan. It first stops the typing search, so that the same text
// is not searched a second time after the pause.
QCoro::Task<> PriceCheckDialogController::check(QString code) {
  const QPointer<PriceCheckDialogController> self(this);
  _typing.stop();
  _typingDue = {};
  // A scan of the code whose "Add product" form staff were filling in is the
  // same check again: the form comes back as they left it.
  if (takeFormBack(code)) co_return;
  dropFormAside();
  const int generation = ++_generation;
  clearAnswer();
  _error.reset();
  _matches.clear();
  redraw();
  Stopwatch watch;
  watch.start();
  try {
    const ScannedProduct scanned = co_await findScanned(_services.catalogue, code);
    if (!self) co_return;
    // The not-for-sale and online look-ups use the code findScanned() gave back, while _lastCode
    // and _shownCode keep the code as scanned.
    const QString used = scanned.code;
    std::optional<Product> product = scanned.product;
    const bool direct = product.has_value();
    // Noted before journalling, so the time covers the product look-up alone. Only all-digit codes
    // that matched a product directly count; scale labels do not.
    if (product && allDigits(code) && _services.stats) _services.stats->note(watch);
    std::optional<ScaleScan> label;
    if (!product) {
      label = co_await _services.catalogue.findScaleLabel(code);
      if (!self) co_return;
      if (label && label->product) product = label->product;
    }
    if (product) {
      // This comes before the generation test, so a scan overtaken by a newer one is still
      // journalled and only its display is dropped.
      co_await journal(*product);
      if (!self) co_return;
    }
    std::optional<QString> notForSale;
    // A name on the scale label itself settles the matter; otherwise the catalogue is asked.
    if (!product && label && label->notForSaleName) {
      notForSale = label->notForSaleName;
    } else if (!product) {
      notForSale = co_await _services.catalogue.notForSaleName(used);
      if (!self) co_return;
    }
    if (!current(generation)) co_return;
    // A recognised scale label is never asked online, even when it leads to no product and no
    // name; it ends as "No product found."
    if (!product && !notForSale && !label && canCheckOnline(used)) {
      co_await askOnline(used);
      co_return;
    }
    _lastCode = code;
    _answered = true;
    _shown = product;
    _notForSaleName = notForSale;
    // Set only when a scale label led to the product, as the scanned code then differs from the
    // product's own.
    if (product && !direct)
      _shownCode = code;
    else
      _shownCode.reset();
    redraw();
    if (product) showFound();
  } catch (...) {
    if (self && self->current(generation)) failed(std::current_exception(), QStringLiteral("price check"));
  }
}

// Raises its own generation, so the check() that called it no longer counts as current. Answers
// arrive one by one and each may improve on the last: found details can be replaced by newer ones,
// and a product of our own replaces them altogether.
QCoro::Task<> PriceCheckDialogController::askOnline(QString code) {
  const QPointer<PriceCheckDialogController> self(this);
  const int generation = ++_generation;
  clearAnswer();
  _error.reset();
  _matches.clear();
  _asked = Asked::asking;
  _askedCode = code;
  redraw();
  showFound();
  AnswerStream<FillIn> stream = _services.resolver.resolve(code);
  try {
    for (;;) {
      auto next = stream.next();
      const std::optional<FillIn> answer = co_await next;
      if (!self) co_return;
      // A newer look-up has taken over, so the stream is cancelled rather than read to its end.
      if (!current(generation)) {
        stream.cancel();
        co_return;
      }
      if (!answer) break;
      if (const auto* nothing = std::get_if<FillInNothing>(&*answer)) {
        // An empty answer that comes after found details must not take the form away.
        if (_found) continue;
        _answered = true;
        _asked = nothing->unanswered ? Asked::failed : Asked::nobody;
        redraw();
      } else if (const auto* ours = std::get_if<FillInOurs>(&*answer)) {
        const Product product = ours->product;
        co_await journal(product);
        if (!self) co_return;
        if (!current(generation)) {
          stream.cancel();
          co_return;
        }
        _answered = true;
        _asked = Asked::no;
        _found.reset();
        _shown = product;
        redraw();
        showFound();
      } else {
        const auto* online = std::get_if<FillInOnline>(&*answer);
        _answered = true;
        _asked = Asked::no;
        _found = online ? online->found : std::get<FillInLocal>(*answer).found;
        redraw();
      }
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("price check online lookup"));
    if (self && self->current(generation)) {
      // Shown through _asked rather than _error, because canTryAgain() and canAddProduct() are
      // both false while an error is set. Details already found stay on screen, as view() looks at
      // them first.
      _asked = Asked::failed;
      redraw();
    }
  }
}

void PriceCheckDialogController::tryAgain() {
  if (_closed || !canTryAgain()) return;
  auto asking = reportingFailures(askOnline(_askedCode), QStringLiteral("price check online lookup"));
}

void PriceCheckDialogController::pick(const QString& productId) {
  if (_closed) return;
  for (const Product& product : _matches) {
    if (product.id == productId) {
      auto picking = reportingFailures(pickProduct(product), QStringLiteral("price check"));
      // Leaving the loop here matters: pickProduct() clears _matches, the list being walked, and
      // works on its own copy of the product.
      return;
    }
  }
}

QCoro::Task<> PriceCheckDialogController::pickProduct(Product product) {
  const QPointer<PriceCheckDialogController> self(this);
  try {
    const std::optional<Product> again = co_await _services.catalogue.productById(product.id);
    if (!self || _closed) co_return;
    // The product is read afresh, as the row may be out of date; if the catalogue no longer
    // returns it, the given one is shown.
    const Product picked = again.value_or(product);
    co_await journal(picked);
    if (!self || _closed) co_return;
    clearAnswer();
    _matches.clear();
    _shown = picked;
    _answered = true;
    redraw();
    showFound();
  } catch (...) {
    if (self && !self->_closed) failed(std::current_exception(), QStringLiteral("price check"));
  }
}

// Does nothing when the search view has nothing to return from. Raising the generation drops an
// online check still running, and the text stays in the box.
void PriceCheckDialogController::backToTyping() {
  if (_closed || (!_shown && !_found && _asked == Asked::no)) return;
  ++_generation;
  clearAnswer();
  redraw();
  if (_readyForNext) emit selectAllWanted();
}

void PriceCheckDialogController::tapInCard() {
  // The card stays; a code ready to be replaced is selected again, since the
  // tap put the caret into it.
  if (!_closed && _readyForNext) emit selectAllWanted();
}

void PriceCheckDialogController::addProduct() {
  if (_closed || _adding) return;
  auto adding = reportingFailures(addAsked(), QStringLiteral("add product from price check"));
}

// The flag is tested here as well as in addProduct(), since this can be called directly. A refused
// approval or a closed form adds nothing and leaves the online view as it was, ready for the next
// code.
QCoro::Task<> PriceCheckDialogController::addAsked() {
  if (_adding) co_return;
  const QPointer<PriceCheckDialogController> self(this);
  _adding = true;
  emit changed();
  try {
    const std::optional<QString> approver = co_await _services.adding.approveQuickAdd();
    if (!self) co_return;
    std::optional<Product> added;
    if (approver && !_closed) {
      added = co_await _services.adding.quickAdd(_askedCode, *approver);
      if (!self) co_return;
    }
    if (added && !_closed) {
      co_await journal(*added);
      if (!self) co_return;
      if (_closed) {
        _adding = false;
        co_return;
      }
      clearAnswer();
      _shown = added;
      _answered = true;
    }
  } catch (...) {
    if (!self) co_return;
    _error = describeError(std::current_exception(), std::nullopt, QStringLiteral("add product from price check"));
  }
  // Lowered before redraw(), so that QML reads the new value when changed() is emitted.
  _adding = false;
  redraw();
  if (!_closed) markReadyForNext();
}

void PriceCheckDialogController::savedFromOnline(Product product) {
  auto saving = reportingFailures(savedJournal(std::move(product)), QStringLiteral("journal a price check"));
}

QCoro::Task<> PriceCheckDialogController::savedJournal(Product product) {
  const QPointer<PriceCheckDialogController> self(this);
  try {
    co_await journal(std::move(product));
  } catch (...) {
    // The product is saved: the dialog closes all the same.
    reportError(std::current_exception(), currentStack(), QStringLiteral("journal a price check"));
  }
  if (self) close();
}

void PriceCheckDialogController::start() {
  if (_started || _closed) return;
  _started = true;
  if (_request.product) {
    auto picking = reportingFailures(pickProduct(*_request.product), QStringLiteral("price check"));
  }
}

// Setting _closed makes current() false for every generation, so running look-ups stop changing
// the screen. closed() is emitted once, however often this is called, and showPriceCheck() waits
// for it.
void PriceCheckDialogController::close() {
  if (_closed) return;
  _closed = true;
  _typing.stop();
  _typingDue = {};
  emit closed();
}

QCoro::Task<> showPriceCheck(QQuickItem* over, PriceCheckRequest request, PriceCheckServices services) {
  auto* controller = new PriceCheckDialogController(std::move(request), services);
  const QPointer<PriceCheckDialogController> alive(controller);
  const QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/ProductCheck/presentation/price_check/PriceCheckDialog.qml"), controller,
      "the product check");
  // The product given is picked once the dialog has drawn its first frame.
  QMetaObject::invokeMethod(
      controller, [alive] { if (alive) alive->start(); }, Qt::QueuedConnection);
  // The wait is skipped if the check has already closed or its controller is gone, because the
  // signal would then never come and the caller would wait for ever.
  if (alive && !alive->isClosed()) co_await qCoro(controller, &PriceCheckDialogController::closed);
  if (dialog) dialog->deleteLater();
}
