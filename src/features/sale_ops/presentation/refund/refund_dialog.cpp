/*
 * Drives the refund window from choosing a sale, or going without a receipt, to the saved refund.
 * Text and scans go to the sale search or the product search, depending on the box in use; a
 * picked sale must pass the time limit before it fills the lines, while found products are added
 * one by one. The lines, the till settings and the busy flag together decide what shows and
 * whether refunding is allowed. Refunding gathers approver, staff member and shift, saves, and
 * closes on success. After a wait, a shared flag tells whether the controller still exists before
 * its members are touched.
 */
#include "features/sale_ops/presentation/refund/refund_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/receipt_number_scan.h"
#include "features/sale/domain/refund_rules.h"
#include "features/shift/presentation/reason_lists.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/widgets/dialog_opening.h"

using RefundStates::Face;
using RefundStates::Reasons;

namespace {

// A staff-facing refusal of one of the window's own rules.
class RefundRule final : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

}  // namespace

RefundController::RefundController(RefundServices services, StaffMember approver, std::optional<SaleRecord> sale,
                                   QObject* parent)
    : QObject(parent),
      _services(services),
      _approver(std::move(approver)),
      _given(std::move(sale)),
      _search(services.sales),
      _products(services.catalogue),
      _saving(services.sales, services.cards, services.session) {
  connect(&_services.reasons, &ReasonList::listChanged, this, [this] {
    emit reasonsChanged();
    _linesMoved();
  });
  connect(&_search, &RefundSaleSearch::changed, this, &RefundController::searchChanged);
  connect(&_products, &NoReceiptSearch::changed, this, &RefundController::productsChanged);
  connect(&_products, &NoReceiptSearch::failed, this, &RefundController::_fail);
  connect(&_keys, &ScanKeyFilter::typed, this, [this](const QString& text) {
    if (!_closed) emit typedInto(toString(_keyBox), text);
  });
  connect(&_keys, &ScanKeyFilter::scanned, this, [this](const QString& code) {
    if (_closed) return;
    emit scannedInto(toString(_keyBox), code);
    // _keyBox, last set by keyDown(), decides whether the code looks for a product or for a sale.
    if (_keyBox == RefundStates::Box::Product) {
      submitProduct(code);
    } else {
      submitSearch(code);
    }
  });
  // Queued, so it runs from the event loop after the constructor has returned and listeners could
  // connect; bound to this, it is dropped if the controller goes first.
  if (_given) {
    // The scanned sale opens once the window is up.
    QMetaObject::invokeMethod(
        this, [this] { auto picking = pickSale(*_given); }, Qt::QueuedConnection);
  }
}

RefundController::~RefundController() { *_alive = false; }

// --- What the window shows ---

TillSettings RefundController::_settings() const { return _services.session.settings().value_or(TillSettings{}); }

Face RefundController::face() const {
  if (_lines.withoutReceipt()) return Face::NoReceipt;
  return _lines.sale() ? Face::Sale : Face::Choose;
}

QString RefundController::title() const {
  if (_lines.withoutReceipt()) return QStringLiteral("Refund without a receipt");
  if (!_lines.sale()) return QStringLiteral("Refund");
  return QStringLiteral("Refund ") + _lines.sale()->receiptNumber;
}

QString RefundController::approvedBy() const {
  if (!_lines.sale() || _lines.withoutReceipt()) return {};
  return QStringLiteral("Approved by ") + _approver.name;
}

QString RefundController::receiptTotal() const {
  return _lines.sale() ? formatPence(_lines.sale()->totalPence) : QString();
}

bool RefundController::offersNoReceipt() const { return _settings().noReceiptRefund; }

bool RefundController::noReceiptKeyShown() const { return face() == Face::Choose && offersNoReceipt(); }

QVariantList RefundController::saleRows() const { return _search.rows(_services.session.voucherName(), _busy); }

// None covers two cases: no reason is asked for, or the shop's list is still loading, which
// confirmHint() words as waiting. A loaded but empty list means staff type the reason; otherwise
// they pick a chip.
Reasons RefundController::reasonFace() const {
  if (!_asksWhy() || !_services.reasons.loaded()) return Reasons::None;
  return _services.reasons.reasons().isEmpty() ? Reasons::Typed : Reasons::Chips;
}

QVariantList RefundController::reasonChips() const { return _services.reasons.chips(); }

QVariantList RefundController::boxes() const { return _lines.boxes(reasonFace() != Reasons::None, _busy); }

std::optional<RefundPlan> RefundController::plan() const { return _lines.plan(_settings()); }

bool RefundController::blocked() const { return _lines.blocked(_settings()); }

QString RefundController::blockedText() const {
  // Staff learn here, before anything is given, that the card company never
  // named the payment, rather than from a refund that fails later.
  if (_lines.blockedForMissingReference(_settings())) {
    return QStringLiteral(
        "The card company gave no reference for this sale’s card payment, so it can’t go back to the card. "
        "Nothing was given back. Contact support.");
  }
  return QStringLiteral("This payment can’t be refunded here. Nothing was given back. Contact support.");
}

QVariantList RefundController::finishRows() const {
  if (face() == Face::Choose) return {};
  return _lines.finishRows(_settings(), _services.session.voucherName());
}

// A refund without a receipt asks for a reason whatever the settings say.
bool RefundController::_asksWhy() const {
  return _lines.withoutReceipt() || _settings().needsReason(QStringLiteral("refund"));
}

QString RefundController::confirmLabel() const {
  if (_busy) return QStringLiteral("Refunding…");
  // _saveFailures counts only failures after money was given, so a refund that failed before that
  // keeps the label with the amount.
  return _saveFailures > 0 ? QStringLiteral("Try again") : QStringLiteral("Refund ") + formatPence(totalPence());
}

bool RefundController::canConfirm() const {
  return face() != Face::Choose && !_lines.isEmpty() && (!_asksWhy() || _lines.everyLineHasAReason()) && !_busy &&
         !blocked() && !_lines.givenOver();
}

QString RefundController::confirmHint() const {
  // A blocked refund has its own note, and a busy one says "Refunding…".
  if (face() == Face::Choose || _busy || blocked() || canConfirm()) return {};
  if (_lines.isEmpty()) return QStringLiteral("Choose what comes back first.");
  // Only a reason can still be missing.
  switch (reasonFace()) {
    case Reasons::None:
      return QStringLiteral("Waiting for the shop’s refund reasons…");
    case Reasons::Typed:
      return QStringLiteral("Type a reason for each line coming back.");
    case Reasons::Chips:
      break;
  }
  return QStringLiteral("Pick a reason for each line coming back.");
}

bool RefundController::productListShown() const { return _lines.withoutReceipt() && _products.listShown(); }

bool RefundController::nothingYet() const { return _lines.withoutReceipt() && !productListShown() && _lines.isEmpty(); }

// --- Choosing a sale ---

void RefundController::setQuery(const QString& text) { _search.setQuery(text); }

void RefundController::submitSearch(const QString& text) { auto submitting = chooseSubmit(text); }

// The box is switched before the key reaches the filter, because the filter's typed and scanned
// signals are passed on to whatever _keyBox names at that moment. Any name but "product" counts as
// the receipt box, and empty text is handed on as no character. The result is the filter's own
// answer.
bool RefundController::keyDown(const QString& box, const QString& text, bool enter) {
  if (_closed) return false;
  const RefundStates::Box into =
      box == QLatin1String("product") ? RefundStates::Box::Product : RefundStates::Box::Receipt;
  if (into != _keyBox) {
    _keyBox = into;
    emit keyBoxChanged();
  }
  std::optional<QString> character;
  if (!text.isEmpty()) character = text;
  return _keys.keyDown(character, enter);
}

void RefundController::keyBoxEdited(const QString& text) {
  if (_keyBox == RefundStates::Box::Product) {
    productChanged(text);
  } else {
    setQuery(text);
  }
}

// Looks for a sale, but tries a product first when refunds without a receipt are allowed and the
// text is a product barcode or words with no receipt number in it. A product found switches the
// window to the no-receipt face and is then added there; when none is found, the same text goes on
// to the sale search.
QCoro::Task<> RefundController::chooseSubmit(QString text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || _closed) co_return;
  _search.setQuery(receiptNumberIn(trimmed).value_or(trimmed));
  const ScanKind kind = classifyScan(trimmed);
  if (offersNoReceipt() && (kind == ScanKind::productBarcode || kind == ScanKind::words) && !receiptNumberIn(trimmed)) {
    // A second read of the same scan ends here, before another look-up starts.
    if (_receiptRepeats.isRepeat(trimmed)) co_return;
    const std::shared_ptr<bool> alive = _alive;
    _error.clear();
    _setBusy(true);
    std::optional<Product> found;
    try {
      QCoro::Task<ScannedProduct> finding = findScanned(_services.catalogue, trimmed);
      found = (co_await finding).product;
    } catch (...) {
      if (!*alive || _closed) co_return;
      _setBusy(false);
      _fail(describeError(std::current_exception(), currentStack(), QStringLiteral("find a product to refund")));
      co_return;
    }
    if (!*alive || _closed) co_return;
    _setBusy(false);
    if (found) {
      // The scanner's double read lands in the product box once the face has
      // switched: it must count as the same scan there too.
      static_cast<void>(_repeats.isRepeat(trimmed));
      _lines.startWithoutReceipt();
      _faceMoved();
      co_await addFoundProduct(*found);
      co_return;
    }
  }
  co_await _search.find();
}

void RefundController::more() { auto finding = _search.more(); }

void RefundController::pick(const QString& saleId) {
  // pickSale() takes the sale by value, so a new search that replaces the results cannot pull it
  // away while the coroutine waits.
  if (const SaleRecord* sale = _search.found(saleId)) auto picking = pickSale(*sale);
}

// Answers whether the sale's age allows a refund; inside the limit that is yes at once. Past it,
// an approver with the right to allow late refunds is asked in this window, and the coroutine
// waits for answerLimit(). Otherwise the approvals service is asked for a member of staff, and
// none means no.
QCoro::Task<bool> RefundController::_withinLimit(SaleRecord sale) {
  const std::optional<int> limit = _settings().refundDays;
  const Instant now = tillNow();
  if (!pastRefundLimit(now, sale.soldAt, limit)) co_return true;
  const QString message = refundLimitMessage(*limit, saleAgeInDays(now, sale.soldAt));
  const std::shared_ptr<bool> alive = _alive;
  if (_services.approvals.mayRefundAfterLimit(_approver)) {
    _limitMessage = message;
    emit limitChanged();
    const bool yes = co_await qCoro(this, &RefundController::limitAnswered);
    if (!*alive) co_return false;
    _limitMessage.clear();
    emit limitChanged();
    const std::optional<QString> approvedBy = yes ? std::optional<QString>(_approver.id) : std::nullopt;
    // Both answers are journalled: a no is written without an approver but still carries the id of
    // the one who was asked.
    _services.journal.write(TillJournalEntry::approval(QStringLiteral("Refunding after the time limit"), approvedBy,
                                                       tillNow(), _services.session.openShiftId(), _approver.id,
                                                       TillJournalEntry::ApprovalOptions{.saleId = sale.id}));
    co_return yes;
  }
  QCoro::Task<std::optional<StaffMember>> asking =
      _services.approvals.approve(RefundApproval::afterLimit, message, sale.totalPence);
  const std::optional<StaffMember> approver = co_await asking;
  co_return *alive&& approver.has_value();
}

void RefundController::answerLimit(bool yes) {
  // The message doubles as the sign that a question is open, so an answer without one is ignored.
  if (_limitMessage.isEmpty()) return;
  emit limitAnswered(yes);
}

// Busy stays set through the limit question and the read of what is left, so meanwhile the window
// can't be dismissed and no second sale can be picked. A refused late refund leaves the face as it
// was, without an error; a voided sale or a failed read shows one.
QCoro::Task<> RefundController::pickSale(SaleRecord sale) {
  if (_busy || _closed) co_return;
  const std::shared_ptr<bool> alive = _alive;
  _error.clear();
  _setBusy(true);
  try {
    if (sale.voided) throw RefundRule(kVoided);
    QCoro::Task<bool> checking = _withinLimit(sale);
    const bool allowed = co_await checking;
    if (!*alive || _closed) co_return;
    if (allowed) {
      // What earlier refunds already took is read before the lines open, since openSale() is
      // handed those figures.
      QCoro::Task<LeftOfSale> reading = _saving.readLeft(sale.id);
      LeftOfSale left = co_await reading;
      if (!*alive || _closed) co_return;
      _lines.openSale(sale, std::move(left.refundedMilli), left.soFar, std::move(left.given));
      _faceMoved();
    }
  } catch (...) {
    if (!*alive || _closed) co_return;
    _error = describeError(std::current_exception(), currentStack(), QStringLiteral("open the sale to refund"));
  }
  if (*alive && !_closed) _setBusy(false);
}

void RefundController::withoutReceipt() {
  // Refused once a sale is open, so that sale's lines are not replaced.
  if (_busy || _lines.sale() || !offersNoReceipt()) return;
  _lines.startWithoutReceipt();
  _error.clear();
  emit statusChanged();
  _faceMoved();
}

// --- Lines ---

void RefundController::step(const QString& key, int direction) {
  if (_busy || _closed) return;
  if (_lines.step(key, direction)) _linesMoved();
}

void RefundController::openCount(const QString& key) {
  if (_busy) return;
  if (_lines.openCount(key)) emit countChanged();
}

void RefundController::countKey(const QString& key) {
  if (_lines.countKey(key)) emit countChanged();
}

void RefundController::countDone() {
  if (!_lines.countDone()) return;
  emit countChanged();
  _linesMoved();
}

void RefundController::countClose() {
  _lines.countClose();
  emit countChanged();
}

void RefundController::typeReason(const QString& key, const QString& text) {
  if (!_lines.typeReason(key, text)) return;
  // While this is set, _linesMoved() holds back boxesChanged, so the boxes are not told to redraw
  // under the one being typed in. Qt runs same-thread listeners during the emit, so the flag is
  // needed for this one call only.
  _typing = true;
  _linesMoved();
  _typing = false;
}

void RefundController::chooseReason(const QString& key, const QString& reasonId) {
  // The id is looked up in the current list, so a chip whose reason has since gone does nothing.
  for (const CashReason& reason : _services.reasons.reasons()) {
    if (reason.id != reasonId) continue;
    if (_lines.chooseReason(key, reason)) _linesMoved();
    return;
  }
}

// --- Without a receipt ---

void RefundController::productChanged(const QString& text) { _products.typed(text); }

void RefundController::submitProduct(const QString& text) { auto submitting = productSubmit(text); }

QCoro::Task<> RefundController::productSubmit(QString text) {
  const QString code = text.trimmed();
  if (code.isEmpty() || _closed) co_return;
  // A repeated read of one scan must not add the product twice, yet its text still has to leave
  // the box.
  if (_repeats.isRepeat(code)) {
    emit productFieldCleared();
    co_return;
  }
  const std::shared_ptr<bool> alive = _alive;
  try {
    QCoro::Task<ScannedProduct> finding = findScanned(_services.catalogue, code);
    const ScannedProduct found = co_await finding;
    if (!*alive || _closed) co_return;
    if (found.product) {
      // Only text that looks like a code, 6 to 14 digits, is reported as not found: "5012345" is,
      // while "milk" is left to the product list, which searches words as they are typed.
      co_await addFoundProduct(*found.product);
    } else if (QRegularExpression(QStringLiteral("^\\d{6,14}$")).match(code).hasMatch()) {
      _fail(kNotFound);
    }
  } catch (...) {
    if (!*alive || _closed) co_return;
    _fail(describeError(std::current_exception(), currentStack(), QStringLiteral("find a product to refund")));
  }
}

void RefundController::addProduct(const QString& productId) {
  if (_busy) return;
  if (const Product* product = _products.found(productId)) auto adding = addFoundProduct(*product);
}

// Taps, product scans and codes from the receipt box all add their product here. It comes by value
// because a tapped one lives in the search results, which are cleared at the end.
QCoro::Task<> RefundController::addFoundProduct(Product product) {
  // A price of 0 would refund nothing while taking the goods back on the books.
  if (product.pricePence.value_or(0) <= 0) {
    _fail(product.displayName() + QStringLiteral(" has no price here. Refund it from its receipt."));
    co_return;
  }
  std::optional<std::int64_t> milli;
  // Anything not sold singly needs a weight from the scale first. No weight, or one of 0 or less,
  // adds no line and leaves the product box as it is.
  if (product.saleUnit != SaleUnit::each) {
    const std::shared_ptr<bool> alive = _alive;
    QCoro::Task<std::optional<std::int64_t>> asking = _services.scale.askWeight(product);
    milli = co_await asking;
    if (!*alive || _closed || !milli || *milli <= 0) co_return;
  }
  _error.clear();
  _lines.addProduct(product, milli);
  emit statusChanged();
  _linesMoved();
  _products.clear();
  emit productFieldCleared();
}

// --- Ending ---

void RefundController::confirm() {
  // Tested again here, so a tap that arrives after the state has changed starts nothing.
  if (!canConfirm()) return;
  auto refunding = refund();
}

// Ends in one of three ways once saving starts: a record closes the window, no record means a card
// step was closed and the lines stay open for the rest, and an exception shows an error. An open
// shift and a signed-in member of staff are required before anything is asked or given.
QCoro::Task<> RefundController::refund() {
  if (_busy || _closed) co_return;
  const std::optional<QString> shiftId = _services.session.openShiftId();
  const std::optional<StaffMember> staff = _services.session.signedIn();
  if (!shiftId) {
    _fail(kOpenTillFirst);
    co_return;
  }
  if (!staff) {
    _fail(kSignInFirst);
    co_return;
  }
  const std::shared_ptr<bool> alive = _alive;
  _error.clear();
  _setBusy(true);
  try {
    std::optional<StaffMember> approver = _approver;
    // Without a receipt, approval is asked here for the total, and whoever gives it signs instead
    // of the approver the window was opened with. No approval returns to the lines with nothing
    // saved.
    if (_lines.withoutReceipt()) {
      QCoro::Task<std::optional<StaffMember>> asking = _services.approvals.approve(
          RefundApproval::withoutReceipt, QStringLiteral("Refund without a receipt"), totalPence());
      approver = co_await asking;
      if (!*alive || _closed) co_return;
      if (!approver) {
        _setBusy(false);
        co_return;
      }
    }
    QString reason = refundReasonOf(_lines.chosen());
    // Lines may carry no reason when the shop asks for none; the refund is still signed with a
    // text.
    if (reason.trimmed().isEmpty()) reason = QStringLiteral("No reason");
    const RefundSigned signedBy{
        .approverId = approver->id, .staffId = staff->id, .shiftId = *shiftId, .reason = reason};
    QCoro::Task<std::optional<ReturnRecord>> saving = _saving.save(_lines, signedBy);
    const std::optional<ReturnRecord> record = co_await saving;
    if (!*alive) co_return;
    if (!record) {
      // Staff closed a card step, with every leg given before it on disk:
      // staff are told what went back, and the next try only gives the rest.
      _saveFailures = 0;
      if (!_lines.given().isEmpty()) {
        _error = givenWords(_lines.given()) + QStringLiteral(
                                                  ". The rest isn’t given back yet: press Refund to go on, or Close "
                                                  "and finish it later from the receipt.");
      }
      _setBusy(false);
      co_return;
    }
    // closed() goes out last because it wakes showRefundDialog, which reads saved(): the record
    // must be in place by then.
    _saved = record;
    _busy = false;
    _close();
    emit statusChanged();
    _linesMoved();
    emit closed();
    co_return;
  } catch (...) {
    if (!*alive || _closed) co_return;
    _error = describeError(std::current_exception(), currentStack(), QStringLiteral("refund"));
    // With nothing given, the plain error stands and the failure is not counted, so it does not
    // keep the window from closing.
    if (!_lines.given().isEmpty()) _notSaved(std::current_exception());
  }
  if (*alive && !_closed) _setBusy(false);
}

// Words the error around what was already given. The first failure asks for another try; from the
// second on, staff are told to close and fetch the manager. The exception's own message is put in
// only when it is meant for staff.
void RefundController::_notSaved(const std::exception_ptr& error) {
  ++_saveFailures;
  QString refusal;
  try {
    std::rethrow_exception(error);
  } catch (const UserFacingException& staffFacing) {
    refusal = staffFacing.message() + QLatin1Char(' ');
  } catch (...) {
  }
  // Never the sentence of a failed write alone: it would say nothing
  // happened, and money went back to a card.
  _error = givenWords(_lines.given()) + QStringLiteral(", but the refund didn’t save. ") + refusal +
           (_saveFailures < 2 ? QStringLiteral("Don’t give this money back again. Press Try again.")
                              : QStringLiteral("Still not saving? Press Close and tell your manager. Don’t give "
                                               "this money back again."));
}

// With money given, one failed save (1) keeps the window open so that staff try again; at 0, and
// from 2 on, it may close.
bool RefundController::closable() const { return !_busy && (_saveFailures == 0 || _saveFailures >= 2); }

void RefundController::dismiss() {
  if (_closed || !closable()) return;
  if (!_saving.held().isEmpty()) {
    // Approved on the card and never written: only the log still knows.
    QStringList references;
    for (const CardLegGiven& leg : _saving.held()) references << leg.reference;
    reportError(QStringLiteral("card refund legs not saved: ") + references.join(QStringLiteral(", ")), currentStack(),
                QStringLiteral("card refund not saved: closed"));
  }
  _close();
  emit closed();
}

// Stops both searches but leaves closed() to the callers, which send it once their own state is
// set.
void RefundController::_close() {
  _closed = true;
  _search.stop();
  _products.stop();
}

void RefundController::_faceMoved() {
  emit faceChanged();
  emit reasonsChanged();
  _linesMoved();
}

void RefundController::_linesMoved() {
  emit linesChanged();
  if (!_typing) emit boxesChanged();
  // nothingYet() depends on whether there are lines, so the product side is announced as well.
  emit productsChanged();
}

void RefundController::_fail(const QString& message) {
  _error = message;
  emit statusChanged();
}

// The sale rows and the boxes are built with the busy flag, so both are announced again along with
// the status.
void RefundController::_setBusy(bool busy) {
  _busy = busy;
  emit statusChanged();
  emit searchChanged();
  _linesMoved();
}

CardLegsThrough::CardLegsThrough(std::unique_ptr<CardLegRefunder> throughBackend,
                                 std::unique_ptr<CardLegRefunder> onMachine)
    : _throughBackend(std::move(throughBackend)), _onMachine(std::move(onMachine)) {}

QCoro::Task<std::optional<CardLegDone>> CardLegsThrough::refundLeg(CardLeg leg, QString reason) {
  // Picked before leg is moved into the call, since its way decides between the card machine and
  // the backend.
  CardLegRefunder& way = leg.way == CardWay::machine ? *_onMachine : *_throughBackend;
  QCoro::Task<std::optional<CardLegDone>> giving = way.refundLeg(std::move(leg), std::move(reason));
  co_return co_await giving;
}

// Opens the window and waits for its closed() signal. The saved record is copied out before the
// dialog is deleted, and the controller is watched weakly in case it went first. Closing without a
// saved refund answers none.
QCoro::Task<std::optional<ReturnRecord>> showRefundDialog(QQuickItem* over, RefundServices services,
                                                          StaffMember approver, std::optional<SaleRecord> sale) {
  auto* controller = new RefundController(services, std::move(approver), std::move(sale));
  QPointer<RefundController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleOps/presentation/refund/RefundDialog.qml"), controller, "the refund window");
  co_await qCoro(controller, &RefundController::closed);
  const std::optional<ReturnRecord> saved = alive ? alive->saved() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return saved;
}
