/*
 * Lists the held sales of the given tills and takes one at a time through its void: pick, reason,
 * approval, then the session's write. A reason chip starts the void through a short timer, a typed
 * reason through confirm(), and both run confirmVoid(). The approver is asked for once and reused
 * for later sales of the same dialog. _busy and _hidden shut out other actions while a step is
 * awaited, and coroutines check the shared _alive flag after an await before touching members.
 * Every ending goes through _finish(), whose closed signal lets showHeldAtZDialog answer the
 * number voided.
 */
#include "features/shift/presentation/held_at_z_controller.h"

#include <QDateTime>
#include <QQuickItem>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/shift/presentation/reason_lists.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

// Shared so that selectedHeld() can strip exactly the prefix that heldLine() puts on.
const QString kHeld = QStringLiteral("Held ");

int daysAgo(Instant heldAt, Instant today) { return calendarDaysBetween(shopTime(heldAt), shopTime(today)); }

QString dayText(Instant at) { return shopTime(at).toQDateTime().toString(QStringLiteral("ddd d MMM")); }

QString clockText(Instant at) { return shopTime(at).toQDateTime().toString(QStringLiteral("HH:mm")); }

}  // namespace

QString heldItemCountText(std::int64_t count) {
  if (count == 1) return QStringLiteral("1 item");
  return QString::number(count) + QStringLiteral(" items");
}

QString heldItemNames(const OrderedJson& basket) {
  QStringList names;
  const OrderedJson* lines = fieldOf(basket, "lines");
  // A basket without an array of lines gives an empty text, and a line without a string name is
  // left out of the join.
  if (!lines || !lines->is_array()) return {};
  for (const OrderedJson& line : *lines) {
    const OrderedJson* name = fieldOf(line, "name");
    if (name && name->is_string()) names << textOf(*name);
  }
  return names.join(QStringLiteral(", "));
}

std::optional<QString> heldDayTag(Instant heldAt, Instant today) {
  const int days = daysAgo(heldAt, today);
  // A held time on a later day than today gives a negative number and gets no tag, though
  // heldLine() still writes its date.
  if (days <= 0) return std::nullopt;
  if (days == 1) return QStringLiteral("YESTERDAY");
  return dayText(heldAt).toUpper();
}

// _reasons is read from _in because inputs has been moved from by then; this relies on _in being
// declared before _reasons.
HeldAtZController::HeldAtZController(HeldAtZInputs inputs, QList<HeldAtZTill> tills, QObject* parent)
    : QObject(parent), _in(std::move(inputs)), _tills(std::move(tills)), _reasons(_in.voidReasons) {
  if (_in.held) connect(_in.held.get(), &ValueNotifier::changed, this, &HeldAtZController::listChanged);
  if (_reasons) connect(_reasons, &ReasonList::listChanged, this, &HeldAtZController::reasonsChanged);
  // The task starts at once and runs on after this handle is dropped, so the list can show before
  // the names arrive.
  auto loading = _loadNames();
}

// Suspended coroutines hold their own pointer to the flag and learn from it that the controller is
// gone. The timer must go as well, since its callback captures this.
HeldAtZController::~HeldAtZController() {
  *_alive = false;
  _cancelTimer();
}

QCoro::Task<> HeldAtZController::_loadNames() {
  if (!_in.session) co_return;
  const std::shared_ptr<bool> alive = _alive;
  try {
    QCoro::Task<QHash<QString, QString>> reading = _in.session->staffNames();
    QHash<QString, QString> names = co_await std::move(reading);
    if (!*alive) co_return;
    _staffNames = std::move(names);
    // Both signals are needed: the names appear in the rows and also in selectedHeld, which
    // notifies through stateChanged.
    emit listChanged();
    emit stateChanged();
  } catch (...) {
    if (*alive) reportError(std::current_exception(), currentStack(), QStringLiteral("names on the held sales"));
  }
}

QList<HeldAtZSale> HeldAtZController::listed() const {
  QList<HeldAtZSale> kept;
  if (!_in.held) return kept;
  QSet<QString> tills;
  for (const HeldAtZTill& till : _tills) tills.insert(till.id);
  for (const HeldAtZSale& sale : _in.held->value()) {
    // A sale voided here is hidden by its id at once, without waiting for the live list to drop
    // it.
    if (tills.contains(sale.tillId) && !_voided.contains(sale.id)) kept << sale;
  }
  // The stable sort keeps sales held at the same instant in the order of the live list.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const HeldAtZSale& a, const HeldAtZSale& b) { return a.heldAt < b.heldAt; });
  return kept;
}

QString HeldAtZController::heldLine(const HeldAtZSale& sale) const {
  const int days = daysAgo(sale.heldAt, tillNow());
  QString line = kHeld;
  if (days == 1)
    line += QStringLiteral("yesterday ");
  else if (days != 0)
    line += dayText(sale.heldAt) + QStringLiteral(" ");
  line += clockText(sale.heldAt);
  if (_staffNames.contains(sale.staffId)) line += QStringLiteral(" · ") + _staffNames.value(sale.staffId);
  // The first till is the one the dialog runs on, so only sales from another till get a till name.
  if (!_tills.isEmpty() && sale.tillId != _tills.first().id) {
    for (const HeldAtZTill& till : _tills) {
      if (till.id == sale.tillId) line += QStringLiteral(" · ") + till.name;
    }
  }
  return line;
}

QVariantList HeldAtZController::rows() const {
  QVariantList rows;
  const Instant today = tillNow();
  for (const HeldAtZSale& sale : listed()) {
    const std::optional<QString> tag = heldDayTag(sale.heldAt, today);
    rows << QVariantMap{{"id", sale.id},
                        {"key", QStringLiteral("held-at-z-") + sale.id},
                        {"voidKey", QStringLiteral("held-at-z-void-") + sale.id},
                        {"count", heldItemCountText(sale.itemCount)},
                        {"dayTag", tag.value_or(QString())},
                        {"items", heldItemNames(sale.basket)},
                        {"heldLine", heldLine(sale)},
                        {"total", formatPence(sale.totalPence)}};
  }
  return rows;
}

QString HeldAtZController::formKey() const {
  return _selected ? QStringLiteral("void-held-form-") + _selected->id : QString();
}

QString HeldAtZController::selectedItems() const { return _selected ? heldItemNames(_selected->basket) : QString(); }

QString HeldAtZController::selectedHeld() const {
  if (!_selected) return {};
  QString line = heldLine(*_selected);
  if (line.startsWith(kHeld)) line.remove(0, kHeld.size());
  return line;
}

QString HeldAtZController::selectedTotal() const { return _selected ? formatPence(_selected->totalPence) : QString(); }

HeldAtZController::Face HeldAtZController::face() const {
  // An empty list counts as "no reasons" only once loaded; until then the typing box must not
  // show.
  if (!_reasons || !_reasons->loaded()) return Face::Loading;
  return _reasons->reasons().isEmpty() ? Face::Typed : Face::Chips;
}

QVariantList HeldAtZController::chips() const { return _reasons ? _reasons->chips() : QVariantList(); }

QVariant HeldAtZController::chosen() const {
  if (face() != Face::Chips || !_reason || !_reason->id) return {};
  return *_reason->id;
}

void HeldAtZController::setTyped(const QString& text) {
  const QString limited = text.left(200);
  if (limited == _typed) return;
  _typed = limited;
  // Typed text becomes the reason only on the Typed face, and text of spaces alone gives no
  // reason, so canConfirm stays false.
  if (face() == Face::Typed) {
    const QString trimmed = _typed.trimmed();
    _reason = trimmed.isEmpty() ? std::nullopt : std::optional<ReasonAnswer>(ReasonAnswer{std::nullopt, trimmed});
  }
  emit reasonChanged();
}

std::optional<HeldAtZSale> HeldAtZController::_find(const QString& heldSaleId) const {
  for (const HeldAtZSale& sale : listed()) {
    if (sale.id == heldSaleId) return sale;
  }
  return std::nullopt;
}

void HeldAtZController::pick(const QString& heldSaleId) {
  if (_closed || _busy || _selected) return;
  const std::optional<HeldAtZSale> sale = _find(heldSaleId);
  if (!sale) return;
  // This is a copy, so the form keeps its details even if the sale leaves the live list.
  _selected = sale;
  _error.reset();
  _clearReason();
  emit stateChanged();
}

void HeldAtZController::choose(const QString& reasonId) {
  if (_closed || _busy || _hidden || !_selected || face() != Face::Chips) return;
  // A second tap within the pause drops the first void, so only the last chosen reason is carried
  // out.
  _cancelTimer();
  if (reasonId.isEmpty()) {
    _clearReason();
    return;
  }
  for (const CashReason& reason : _reasons->reasons()) {
    if (reason.id != reasonId) continue;
    _reason = ReasonAnswer{reason.id, reason.name};
    emit reasonChanged();
    const QString heldSaleId = _selected->id;
    // The clock is remembered so that _cancelTimer() cancels on the same one that issued the id.
    _timerClock = &clockSeam();
    _voidTimer = _timerClock->schedule(kVoidAfterChoice, [this, heldSaleId] {
      // The timer has fired, so its id is cleared before anything could try to cancel it.
      _voidTimer = 0;
      // The form may have gone back to the list, or moved to another sale, meanwhile.
      if (_closed || _busy || !_selected || _selected->id != heldSaleId) return;
      QCoro::connect(reportingFailures(confirmVoid(), QStringLiteral("void a sale on hold")), this, [] {});
    });
    return;
  }
}

void HeldAtZController::confirm() {
  // With chips the timer starts the void, so this button acts only for a typed reason.
  if (face() != Face::Typed) return;
  QCoro::connect(reportingFailures(confirmVoid(), QStringLiteral("void a sale on hold")), this, [] {});
}

QCoro::Task<> HeldAtZController::confirmVoid() {
  if (_closed || _busy || _hidden || !_selected || !_reason || !_in.session) co_return;
  // The flag, sale and reason are copied into the coroutine, because the members can change or
  // vanish during the awaits.
  const std::shared_ptr<bool> alive = _alive;
  const HeldAtZSale sale = *_selected;
  const ReasonAnswer reason = *_reason;
  _error.reset();
  if (!_approver) {
    // Set before asking, so back(), close() and a second confirmVoid() do nothing while the
    // approval is open.
    _hidden = true;
    emit stateChanged();
    std::optional<QString> approver;
    try {
      QCoro::Task<std::optional<QString>> asking = _in.session->approveVoid();
      approver = co_await std::move(asking);
    } catch (...) {
      if (*alive)
        reportError(std::current_exception(), currentStack(), QStringLiteral("approve voiding a sale on hold"));
    }
    if (!*alive) co_return;
    _hidden = false;
    // Kept for the next sale. A failed request leaves it empty and so counts as not approved.
    _approver = approver;
    emit stateChanged();
  }
  // Nobody approved: nothing is voided and the form stays for another try.
  if (!_approver || _closed) co_return;
  const QString approverId = *_approver;
  _busy = true;
  emit stateChanged();
  // canConfirm depends on _busy but notifies through reasonChanged, so a change of _busy needs
  // both signals.
  emit reasonChanged();
  try {
    QCoro::Task<void> voiding = _in.session->voidHeldSale(sale.id, approverId, reason.name, reason.id);
    co_await std::move(voiding);
    if (!*alive) co_return;
    _in.session->writeQueued();
    // Added only after the write succeeded, since this set is also the number the dialog answers.
    _voided.insert(sale.id);
    _selected.reset();
    _clearReason();
    emit listChanged();
  } catch (...) {
    if (!*alive) co_return;
    _error = describeError(std::current_exception(), currentStack(), QStringLiteral("void a sale on hold"),
                           QStringLiteral("Couldn’t void this sale. Try again."));
    // A failure also leads back to the list, where the error shows; the sale is still listed and
    // can be picked again.
    _selected.reset();
    _clearReason();
  }
  _busy = false;
  emit stateChanged();
  emit reasonChanged();
  // Voiding the last listed sale ends the dialog by itself, while an error keeps it open to be
  // read.
  if (!_selected && !_error && listed().isEmpty()) _finish();
}

void HeldAtZController::back() {
  if (_busy || _hidden || !_selected) return;
  _cancelTimer();
  _selected.reset();
  _clearReason();
  emit stateChanged();
}

void HeldAtZController::close() {
  if (_busy || _hidden) return;
  _finish();
}

void HeldAtZController::tapOutside() {
  if (_busy || _hidden) return;
  if (_selected) {
    // A tap outside goes back one level: from the form to the list, and from the list out of the
    // dialog.
    back();
    return;
  }
  _finish();
}

void HeldAtZController::_clearReason() {
  const bool had = _reason.has_value() || !_typed.isEmpty();
  _reason.reset();
  _typed.clear();
  if (had) emit reasonChanged();
}

void HeldAtZController::_cancelTimer() {
  // The clock may be gone before the controller, so it is checked before the call.
  if (_voidTimer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_voidTimer);
  _voidTimer = 0;
}

void HeldAtZController::_finish() {
  if (_closed) return;
  _closed = true;
  _cancelTimer();
  emit closed();
}

QCoro::Task<int> showHeldAtZDialog(QQuickItem* over, HeldAtZInputs inputs, QList<HeldAtZTill> tills) {
  if (!over) co_return 0;
  auto* controller = new HeldAtZController(std::move(inputs), std::move(tills));
  QPointer<HeldAtZController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/Shift/presentation/HeldSalesAtZDialog.qml"), controller, "the held sales at the Z");
  // Waiting for a signal that was already emitted would never end, hence the check first.
  if (!controller->isClosed()) co_await qCoro(controller, &HeldAtZController::closed);
  const int voided = alive ? alive->voidedCount() : 0;
  if (dialog) dialog->deleteLater();
  co_return voided;
}
