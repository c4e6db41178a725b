/*
 * Drives the dialog that records cash put into or taken out of the drawer. Keys, picks and typed
 * text change the entry, and signals tell the view to read the derived values again. The main
 * button leads through save() to record(), which writes the movement and closes with an answer. A
 * safe drop takes the reference before the amount, then waits for staff to confirm the amount
 * before anything is written. The opening function at the end waits for the close and hands the
 * answer on; a dismissed dialog gives none.
 */
#include "features/shift/presentation/cash_movement_controller.h"

#include <QQuickItem>
#include <QVariantMap>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/shift/domain/keyed_reference.h"
#include "features/shift/domain/supplier_offers.h"
#include "features/shift/presentation/cash_reason_picker.h"
#include "features/shift/presentation/reason_lists.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

constexpr int kMostReasonLength = 200;
// Choice ids share one space: reasons carry the prefix, so a reason whose own id is "supplier"
// becomes "r:supplier" and cannot be taken for the supplier row.
const QString kSupplierChoice = QStringLiteral("supplier");
const QString kReasonPrefix = QStringLiteral("r:");
const QString kJoin = QString::fromUtf8(" \u00b7 ");

// The texts that are not blank, trimmed and joined; none when nothing is left.
std::optional<QString> joined(const QStringList& parts) {
  QStringList kept;
  for (const QString& part : parts) {
    if (!part.trimmed().isEmpty()) kept << part.trimmed();
  }
  if (kept.isEmpty()) return std::nullopt;
  return kept.join(kJoin);
}

}  // namespace

// Only approverId is moved out of `opening`, so the later initialisers can still read its other
// fields. A safe drop starts with the pad on the reference, every other type on the amount.
CashMovementController::CashMovementController(CountScreenInputs inputs, CashMovementOpening opening, QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _type(opening.type),
      _approverId(std::move(opening.approverId)),
      _amount(opening.startPence ? moneyFromDigits(QString::number(*opening.startPence)) : QString()),
      _picked(opening.supplier ? kSupplierChoice : QString()),
      _pad(opening.type == CashMovementType::safeDrop ? Pad::reference : Pad::amount) {
  // Until the shop's settings arrive a paid in needs no reason.
  _settingsWatch = _inputs.shifts->watchTillSettings(
      [this](const TillSettings& settings) {
        _settings = settings;
        emit choicesChanged();
        emit stateChanged();
      },
      reported(QStringLiteral("watchTillSettings")));
  // Choices are worked out from the lists on each read, so a changed list needs only these signals
  // and no stored copy has to be refreshed.
  auto listsMoved = [this] {
    emit choicesChanged();
    emit stateChanged();
  };
  connect(_inputs.reasons->paidInReasons(), &ReasonList::listChanged, this, listsMoved);
  connect(_inputs.reasons->paidOutReasons(), &ReasonList::listChanged, this, listsMoved);
  connect(_inputs.reasons, &ShiftReasonLists::suppliersChanged, this, listsMoved);
  // The search offers come from the same suppliers, so they have to be read again as well.
  connect(_inputs.reasons, &ShiftReasonLists::suppliersChanged, this, &CashMovementController::supplierChanged);
}

bool CashMovementController::noteShown() const {
  return _type == CashMovementType::paidIn || _type == CashMovementType::floatTopUp;
}

// Empty for types that take no reason and until the reason list has loaded. typedReasonShown()
// builds on that: while there is nothing to pick, a needed reason can be typed instead.
QList<std::pair<QString, QString>> CashMovementController::choices() const {
  if (_type != CashMovementType::paidIn && _type != CashMovementType::paidOut) return {};
  const bool paidOut = _type == CashMovementType::paidOut;
  const ReasonList* list = paidOut ? _inputs.reasons->paidOutReasons() : _inputs.reasons->paidInReasons();
  if (!list->loaded()) return {};
  const QList<TillSupplier> suppliers =
      paidOut ? _inputs.reasons->suppliers().value_or(QList<TillSupplier>()) : QList<TillSupplier>();
  QList<std::pair<QString, QString>> all;
  for (const CashReasonAnswer& row : cashReasonRows(list->reasons(), suppliers, paidOut)) {
    // A row without a reason id is the supplier row; expense categories are never offered here.
    if (row.supplier) {
      all.append({kSupplierChoice, row.name});
    } else if (row.reasonId) {
      all.append({kReasonPrefix + *row.reasonId, row.name});
    }
  }
  return all;
}

QVariantList CashMovementController::choiceItems() const {
  QVariantList items;
  for (const auto& [id, name] : choices()) {
    items.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("cash-reason-") + id},
                             {QStringLiteral("id"), id},
                             {QStringLiteral("name"), name},
                             {QStringLiteral("picked"), id == _picked}});
  }
  return items;
}

// A paid out needs a reason whatever the settings say, a paid in only when the shop asks for it,
// and the other types never do.
bool CashMovementController::reasonNeeded() const {
  if (_type == CashMovementType::paidOut) return true;
  return _type == CashMovementType::paidIn && _settings.paidInNeedsReason();
}

bool CashMovementController::typedReasonShown() const {
  return reasonNeeded() && !supplierMode() && choices().isEmpty();
}

// Typed text counts only while its field is shown: once choices arrive, one of them has to be
// picked.
bool CashMovementController::reasonGiven() const {
  if (!_picked.isEmpty()) return true;
  return typedReasonShown() && !_typedReason.trimmed().isEmpty();
}

// None both for an empty entry and for text that does not parse; mainEnabled() reads either as 0
// and so refuses it.
std::optional<std::int64_t> CashMovementController::amountPence() const {
  if (_amount.isEmpty()) return std::nullopt;
  return parsePence(_amount);
}

QString CashMovementController::amountText() const {
  const std::optional<std::int64_t> pence = amountPence();
  return pence ? formatPence(*pence) : currencySymbol() + QStringLiteral("0.00");
}

QList<TillSupplier> CashMovementController::offers() const {
  return supplierOffers(_inputs.reasons->suppliers().value_or(QList<TillSupplier>()), _supplierText);
}

QVariantList CashMovementController::supplierOfferItems() const {
  QVariantList items;
  for (const TillSupplier& supplier : offers()) {
    items.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("supplier-option-") + supplier.id},
                             {QStringLiteral("name"), supplier.name}});
  }
  return items;
}

QString CashMovementController::mainKey() const {
  return safeDrop() && padOnReference() ? QStringLiteral("cash-next") : QStringLiteral("save-cash-movement");
}

QString CashMovementController::mainLabel() const {
  if (safeDrop() && padOnReference()) return QStringLiteral("Next");
  if (_saving) return QString::fromUtf8("Saving\u2026");
  const QString what = supplierMode() ? QStringLiteral("Pay supplier") : labelOf(_type);
  return what + u' ' + formatPence(amountPence().value_or(0));
}

// Gates the main button and is asked again by save(). The first step of a safe drop needs only the
// reference; the amount is not looked at until the pad has moved on to it.
bool CashMovementController::mainEnabled() const {
  if (_saving || _checkingAmount) return false;
  const bool referenceGiven = trimmedReference().has_value();
  if (safeDrop() && padOnReference()) return referenceGiven;
  if (amountPence().value_or(0) < 1) return false;
  if (reasonNeeded() && !reasonGiven()) return false;
  // A typed name is not enough: the supplier must have been chosen, from the offers or as a new
  // one.
  if (supplierMode() && !_supplier) return false;
  if ((supplierMode() || safeDrop()) && !referenceGiven) return false;
  return true;
}

void CashMovementController::key(const QString& key) {
  if (_saving) return;
  // The pad's position alone does not decide: without a supplier or a safe drop there is no
  // reference to key, so the keys go to the amount.
  if (padOnReference() && (supplierMode() || safeDrop())) {
    _reference = keyReference(_reference, key);
    emit entryChanged();
    emit stateChanged();
    emit referenceFocus(true);
    return;
  }
  _amount = keyMoney(_amount, key);
  emit entryChanged();
  emit stateChanged();
}

// Picking the current choice again clears it. Whenever the result is not the supplier row, the
// supplier, its search text and the reference are dropped, so they cannot end up on a movement
// made for another reason.
void CashMovementController::pick(const QString& choiceId) {
  if (_saving) return;
  _picked = choiceId == _picked ? QString() : choiceId;
  if (!supplierMode()) {
    _supplier.reset();
    _supplierText.clear();
    _reference.clear();
    _offersShown = false;
    sendPadTo(Pad::amount);
    emit supplierChanged();
  }
  emit choicesChanged();
  emit entryChanged();
  emit stateChanged();
}

void CashMovementController::sendPadTo(Pad pad) {
  if (_pad == pad) return;
  _pad = pad;
  emit entryChanged();
  emit stateChanged();
}

void CashMovementController::padToReference() {
  if (supplierMode() || safeDrop()) sendPadTo(Pad::reference);
}

// The focus signal goes out even when the pad is already on the amount, because sendPadTo() is
// silent when nothing changes.
void CashMovementController::tapAmount() {
  if (!supplierMode() && !safeDrop()) return;
  sendPadTo(Pad::amount);
  emit referenceFocus(false);
}

void CashMovementController::setReference(const QString& text) {
  // A can number keeps digits only, so "A12-3" becomes "123"; a supplier's reference may hold any
  // characters and is only cut to length.
  const QString kept = safeDrop() ? canNumberFrom(text) : text.left(kMostReferenceLength);
  if (kept == _reference) return;
  _reference = kept;
  emit entryChanged();
  emit stateChanged();
}

void CashMovementController::setTypedReason(const QString& text) {
  if (text.left(kMostReasonLength) == _typedReason) return;
  _typedReason = text.left(kMostReasonLength);
  emit entryChanged();
  emit stateChanged();
}

// Sends no stateChanged, since the note has no part in whether the main button is enabled.
void CashMovementController::setNote(const QString& text) {
  if (text.left(kMostReasonLength) == _note) return;
  _note = text.left(kMostReasonLength);
  emit entryChanged();
}

void CashMovementController::setSupplierText(const QString& text) {
  if (text == _supplierText) return;
  _supplierText = text;
  // Editing the name of the chosen supplier un-chooses it.
  if (_supplier && _supplier->name != text) _supplier.reset();
  _offersShown = true;
  emit supplierChanged();
  emit stateChanged();
}

void CashMovementController::showOffers(bool shown) {
  if (_offersShown == shown) return;
  _offersShown = shown;
  emit supplierChanged();
}

// The offers are worked out afresh, so an index taken from a longer, earlier list may fall outside
// and is then ignored.
void CashMovementController::pickSupplier(int offer) {
  const QList<TillSupplier> offered = offers();
  if (offer < 0 || offer >= offered.size()) return;
  chooseSupplier(offered.at(offer));
}

// Sets the text directly because setSupplierText() would open the offers again. If the field then
// sends the same name back, that setter sees no change and the choice stands.
void CashMovementController::chooseSupplier(const TillSupplier& supplier) {
  _supplier = supplier;
  _supplierText = supplier.name;
  _offersShown = false;
  emit supplierChanged();
  emit stateChanged();
}

// One such dialog at a time, and only with staff signed in. It starts from the typed name unless
// that name already belongs to a chosen supplier.
void CashMovementController::askNewSupplier() {
  if (_saving || _newSupplier) return;
  const std::optional<QString> staffId = _inputs.session->signedInStaffId();
  if (!staffId) return;
  const QString startName = _supplier ? QString() : _supplierText;
  _newSupplier = new NewSupplierController(*_inputs.shifts, _inputs.session, _approverId, startName, *staffId, this);
  connect(_newSupplier, &NewSupplierController::closed, this, [this, dialog = _newSupplier.data()] {
    if (dialog->answer()) chooseSupplier(*dialog->answer());
    _newSupplier = nullptr;
    // Deleted later because the dialog is still inside its own closed signal when this runs.
    dialog->deleteLater();
    emit newSupplierChanged();
  });
  emit newSupplierChanged();
}

// On the first step of a safe drop this only moves the pad to the amount. Otherwise it starts
// save() without waiting for it.
void CashMovementController::main() {
  if (safeDrop() && padOnReference()) {
    if (!mainEnabled()) return;
    sendPadTo(Pad::amount);
    emit referenceFocus(false);
    return;
  }
  QCoro::connect(reportingFailures(save(), labelOf(_type).toLower()), this, [] {});
}

// Returns quietly when the entry is incomplete, no shift is open or nobody is signed in. A safe
// drop stops here with _checkingAmount set, and answerAmountCheck() carries on from there.
QCoro::Task<> CashMovementController::save() {
  if (!mainEnabled() || _closed) co_return;
  if (!_inputs.currentShift->value() || !_inputs.session->signedInStaffId()) co_return;
  if (safeDrop()) {
    // The amount is checked with staff before it leaves the drawer.
    _checkingAmount = true;
    emit stateChanged();
    co_return;
  }
  co_await record();
}

// Clearing the flag first makes a second answer do nothing, so one check starts at most one
// record(). A "no" leads back to the entry with the reference and amount kept.
void CashMovementController::answerAmountCheck(bool correct) {
  if (!_checkingAmount) return;
  _checkingAmount = false;
  emit stateChanged();
  if (correct) QCoro::connect(reportingFailures(record(), labelOf(_type).toLower()), this, [] {});
}

// Empty for the supplier row, whose name reaches the slip through reasonText() instead.
QString CashMovementController::pickedName() const {
  if (_picked.isEmpty() || supplierMode()) return {};
  for (const auto& [id, name] : choices()) {
    if (id == _picked) return name;
  }
  return {};
}

// The text stored with the movement. A picked reason is not in it, because record() sends that as
// an id; slipLine() adds its name for the slip.
std::optional<QString> CashMovementController::reasonText() const {
  const QString note = noteShown() ? _note : QString();
  if (supplierMode()) {
    return joined({QStringLiteral("Paid to ") + (_supplier ? _supplier->name : QString()), note});
  }
  return joined({typedReasonShown() ? _typedReason : QString(), note});
}

// A reference of spaces alone counts as none, so it does not enable the main button.
std::optional<QString> CashMovementController::trimmedReference() const {
  const QString trimmed = _reference.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Supplier Ash with reference 77 and no note gives "Paid to Ash · Reference 77"; joined() drops
// the empty parts, so no stray separators appear.
std::optional<QString> CashMovementController::slipLine(const std::optional<QString>& reason) const {
  QStringList parts{pickedName(), reason.value_or(QString())};
  const std::optional<QString> reference = trimmedReference();
  if (reference && (supplierMode() || safeDrop())) {
    parts << (safeDrop() ? QStringLiteral("Can number ") : QStringLiteral("Reference ")) + *reference;
  }
  return joined(parts);
}

QCoro::Task<> CashMovementController::record() {
  const std::optional<Shift> shift = _inputs.currentShift->value();
  const std::optional<QString> staffId = _inputs.session->signedInStaffId();
  if (!shift || !staffId || _saving || _closed) co_return;
  QPointer<CashMovementController> self(this);
  // Set before the wait below, so a second call returns at the check above and key(), pick() and
  // dismiss() are ignored until the write has ended.
  _saving = true;
  _failure.clear();
  emit stateChanged();

  const std::int64_t pence = amountPence().value_or(0);
  const std::optional<QString> reason = reasonText();
  CashMovementOptions options;
  // The prefix is cut off again: the choice "r:7" sends reason id "7".
  if (_picked.startsWith(kReasonPrefix) && !supplierMode()) options.reasonId = _picked.mid(kReasonPrefix.size());
  if (supplierMode() && _supplier) options.supplierId = _supplier->id;
  if (supplierMode() || safeDrop()) options.reference = trimmedReference();
  const std::optional<QString> slipReason = slipLine(reason);
  const std::optional<QString> supplierName =
      supplierMode() && _supplier ? std::optional<QString>(_supplier->name) : std::nullopt;
  // Held here: the write is queued even when the dialog went meanwhile.
  const std::shared_ptr<CountScreenSession> session = _inputs.session;

  std::optional<QString> slipNumber;
  QString failure;
  bool recorded = false;
  try {
    slipNumber =
        co_await _inputs.shifts->recordCashMovement(pence, _approverId, reason, shift->id, *staffId, _type, options);
    // The slip number is optional, so success has a flag of its own rather than being read from
    // it.
    recorded = true;
  } catch (...) {
    failure = describeError(std::current_exception(), std::nullopt, labelOf(_type).toLower());
  }
  if (recorded) session->writeQueued();
  // The dialog may have been destroyed during the wait; there is then no state to update and no
  // answer to give.
  if (!self) co_return;
  _saving = false;
  _failure = failure;
  emit stateChanged();
  // After a failed write the dialog stays open with its entry and the failure text, so staff can
  // try again.
  if (!recorded) co_return;
  CashMovementAnswer answer;
  answer.amountPence = pence;
  answer.approvedById = _approverId;
  answer.reason = slipReason;
  answer.slipNumber = slipNumber;
  answer.staffId = *staffId;
  answer.supplier = supplierName;
  finish(std::move(answer));
}

// Ignored during a save, since the outcome of the write is still to come.
void CashMovementController::dismiss() {
  if (_saving) return;
  finish(std::nullopt);
}

// The first call wins; later ones change nothing, so closed() goes out once. The answer is stored
// before the signal because whoever waits for it reads the answer straight afterwards.
void CashMovementController::finish(std::optional<CashMovementAnswer> answer) {
  if (_closed) return;
  _closed = true;
  _answer = std::move(answer);
  emit closed();
}

QCoro::Task<std::optional<CashMovementAnswer>> showCashMovementDialog(QQuickItem* over, CountScreenInputs inputs,
                                                                      CashMovementOpening opening) {
  auto* dialog = new CashMovementController(std::move(inputs), std::move(opening));
  QPointer<CashMovementController> alive(dialog);
  QPointer<QQuickItem> item = openDialogOver(
      over, QString::fromUtf8("Vantrel/Shift/presentation/CashMovementDialog.qml"), dialog, "the cash movement dialog");
  // The signal comes only once, so waiting on a dialog that has already closed would never end.
  if (!alive->isClosed()) co_await qCoro(dialog, &CashMovementController::closed);
  // A dialog destroyed during the wait gives no answer, the same as one dismissed.
  std::optional<CashMovementAnswer> answer = alive ? alive->answer() : std::nullopt;
  if (item) item->deleteLater();
  co_return answer;
}
