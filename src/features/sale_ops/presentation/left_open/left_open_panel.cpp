/*
 * Drives the panel over a sale left open by someone else, and the two approved ways out of it:
 * taking the sale over or voiding it. What the panel shows is computed on demand from the
 * left-open holder, the basket and the session, and changed() tells QML to read it again. A change
 * of the holder resets the panel, while a change of the basket only refreshes it. Both ways out
 * wait on an approval and then on the basket, so they check after the wait that the panel still
 * exists, and after the approval that the generation is the same.
 */
#include "features/sale_ops/presentation/left_open/left_open_panel.h"

#include <QVariantMap>

#include "keelson/catalogue/sale_unit.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"

namespace {

// The map keys are the names QML reads for each row, so they must match the delegate that shows
// them.
QVariantMap fact(const QString& label, const QString& value, const QString& key) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("key"), key}};
}

QString howText(LeftHow how) {
  switch (how) {
    case LeftHow::lock:
      return QStringLiteral("Lock till");
    case LeftHow::idle:
      return QStringLiteral("No one used the till");
    case LeftHow::restart:
      return QStringLiteral("The till was restarted");
  }
  return {};
}

QString itemsText(int count) {
  return count == 1 ? QStringLiteral("1 item") : QString::number(count) + QStringLiteral(" items");
}

}  // namespace

QString leftOpenTime(Instant at, bool use24h) {
  // The instant is turned into shop time first, so the text does not depend on the machine's own
  // time zone. For 21:05 in the shop this gives "21:05" or "9:05 pm".
  const QDateTime local = shopTime(at).toQDateTime();
  return local.toString(use24h ? QStringLiteral("HH:mm") : QStringLiteral("h:mm ap")).toLower();
}

QString leftOpenDay(Instant at, bool use24h) {
  const QDateTime local = shopTime(at).toQDateTime();
  return local.toString(QStringLiteral("ddd d MMM yyyy")) + QStringLiteral(", ") + leftOpenTime(at, use24h);
}

LeftOpenPanelController::LeftOpenPanelController(LeftOpenServices services, LeftOpenSession& session, QObject* parent)
    : QObject(parent), _s(std::move(services)), _session(session) {
  // Any change of the holder, including to no sale at all, starts the panel afresh.
  if (_s.leftOpen) connect(_s.leftOpen, &ValueNotifier::changed, this, &LeftOpenPanelController::reset);
  if (_s.basket) connect(_s.basket, &BasketNotifier::changed, this, &LeftOpenPanelController::changed);
}

void LeftOpenPanelController::reset() {
  // The panel keeps nothing between appearances.
  ++_generation;
  _busy = false;
  _error.clear();
  _voidShown = false;
  _voidApproving = false;
  closePicker();
  emit changed();
}

// Safe to call with no picker. It can run inside the picker's own closed() signal, by way of
// back(), so the picker is released with deleteLater() rather than deleted at once.
void LeftOpenPanelController::closePicker() {
  if (!_picker) return;
  ReasonPicker* picker = _picker;
  _picker = nullptr;
  // Cuts the link first, so a closed() sent before the deletion happens cannot start a void or a
  // step back on a panel that has moved on.
  picker->disconnect(this);
  picker->deleteLater();
}

// Needs a left-open sale to be present, since the value is read without a test; voidFacts() checks
// shown() before calling it.
QString LeftOpenPanelController::startedLine() const {
  const std::optional<LeftOpenSale>& sale = _s.leftOpen->value();
  QString line = sale->owner.name;
  if (sale->startedAt) line += QStringLiteral(" · ") + leftOpenTime(*sale->startedAt, _session.use24h());
  return line;
}

QVariantList LeftOpenPanelController::facts() const {
  if (!shown()) return {};
  const LeftOpenSale& sale = *_s.leftOpen->value();
  const bool h24 = _session.use24h();
  QVariantList facts;
  QString by = sale.owner.name;
  if (sale.owner.number > 0) by += QStringLiteral(" · Staff ID ") + QString::number(sale.owner.number);
  facts << fact(QStringLiteral("Started by"), by, QStringLiteral("left-open-started-by"));
  if (sale.startedAt) {
    facts << fact(QStringLiteral("Started"), leftOpenDay(*sale.startedAt, h24), QStringLiteral("left-open-started"));
  }
  if (sale.lastItemAt) {
    facts << fact(QStringLiteral("Last item"), leftOpenTime(*sale.lastItemAt, h24),
                  QStringLiteral("left-open-last-item"));
  }
  // The time and the manner of leaving are each optional, and the dot stands only between two
  // parts: "14:20 · Lock till" with both, "Lock till" without a time. The row is added even when
  // both are missing.
  QString left = sale.leftAt ? leftOpenTime(*sale.leftAt, h24) : QString();
  if (sale.leftHow) left += (left.isEmpty() ? QString() : QStringLiteral(" · ")) + howText(*sale.leftHow);
  facts << fact(QStringLiteral("Left"), left, QStringLiteral("left-open-left"));
  if (const std::optional<int> till = _session.tillNumber()) {
    facts << fact(QStringLiteral("Till"), QStringLiteral("Till No ") + QString::number(*till),
                  QStringLiteral("left-open-till"));
  }
  return facts;
}

QVariantList LeftOpenPanelController::items() const {
  QVariantList rows;
  if (!_s.basket) return rows;
  for (const BasketLinePtr& line : _s.basket->basket()->liveLines()) {
    // A weighed line shows its quantity from thousandths, with a missing quantity read as 0; other
    // lines show their count.
    const QString quantity =
        line->weighed() ? formatMilli(line->quantityMilli.value_or(0), 3) : QString::number(line->count());
    rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("left-open-line-") + line->id},
                        {QStringLiteral("quantity"), quantity},
                        {QStringLiteral("name"), line->product.displayName()},
                        {QStringLiteral("price"), formatPence(line->unitPricePence)},
                        {QStringLiteral("total"), formatPence(line->grossPence() - line->discountPence())}};
  }
  return rows;
}

QString LeftOpenPanelController::itemsSummary() const {
  const int count = _s.basket ? _s.basket->basket()->itemCount() : 0;
  // Three items give "3 ITEMS · TOTAL".
  return (itemsText(count) + QStringLiteral(" · Total")).toUpper();
}

QString LeftOpenPanelController::total() const {
  if (!_s.basket) return formatPence(0);
  const BasketPtr& basket = _s.basket->basket();
  return formatPence(basket->subtotalPence() - basket->discountPence());
}

QVariantList LeftOpenPanelController::voidFacts() const {
  if (!shown()) return {};
  QStringList names;
  if (_s.basket) {
    for (const BasketLinePtr& line : _s.basket->basket()->liveLines()) names << line->product.displayName();
  }
  return {fact(QStringLiteral("Started by"), startedLine(), QStringLiteral("left-open-void-started-by")),
          fact(QStringLiteral("Items"), names.join(QStringLiteral(", ")), QStringLiteral("left-open-void-items")),
          fact(QStringLiteral("Total"), total(), QStringLiteral("left-open-void-total"))};
}

QVariant LeftOpenPanelController::picker() const {
  return _picker ? QVariant::fromValue(static_cast<QObject*>(_picker.data())) : QVariant();
}

std::optional<QString> LeftOpenPanelController::approverToRecord(const QString& approver) const {
  // Someone allowed to act on the sale themselves needed no approver.
  const std::optional<QString> me = _session.signedInId();
  // With "7" signed in, an approval by "7" records no one and one by "3" records "3". With nobody
  // signed in, the approver is recorded.
  if (me && *me == approver) return std::nullopt;
  return approver;
}

QCoro::Task<> LeftOpenPanelController::takeOver() {
  if (_busy || _voidApproving || !shown()) co_return;
  _error.clear();
  emit changed();
  QPointer<LeftOpenPanelController> self(this);
  const int generation = _generation;
  const std::optional<QString> approver = co_await _session.approve(QStringLiteral("saleLeftOpen"));
  // The sale may have been replaced or closed while the approval was open, and that approval must
  // not be spent on another sale. A refusal ends here without an error text.
  if (!self || generation != _generation || !shown() || !approver) co_return;
  _busy = true;
  emit changed();
  try {
    co_await _s.basket->takeOverLeftOpen(approverToRecord(*approver));
    // The panel can be destroyed during the wait, so no member may be touched before this check;
    // the catch block needs the same one.
    if (!self) co_return;
    _session.queued();
    emit done();
  } catch (...) {
    if (!self) co_return;
    _error = describeError(std::current_exception(), std::nullopt, QStringLiteral("add a sale left open"),
                           QStringLiteral("Couldn’t add this sale. Try again."));
  }
  _busy = false;
  emit changed();
}

void LeftOpenPanelController::startVoid() {
  if (_busy || _voidShown || !shown()) return;
  _error.clear();
  _voidShown = true;
  // The picker is a child of the panel, so it is destroyed with the panel if closePicker() has not
  // released it before.
  auto* picker =
      new ReasonPicker(ReasonPickerUse{QStringLiteral("Void this sale?"), QStringLiteral("left-open-void"),
                                       QStringLiteral("Void"), QStringLiteral("left-open-void-confirm"), QString()},
                       _s.voidReasons, this);
  _picker = picker;
  connect(picker, &ReasonPicker::closed, this, [this, picker] {
    // An answer goes on to the approval; closing the picker without one returns to the panel.
    const std::optional<ReasonAnswer> answer = picker->answer();
    if (answer) {
      // The task handle is dropped at once, but a QCoro coroutine runs on without it, which is why
      // voidSale() guards itself against the panel's end.
      auto run = voidSale(*answer);
    } else {
      back();
    }
  });
  emit changed();
}

void LeftOpenPanelController::back() {
  // Refused while an approval or the void itself is running, so the void view cannot be closed
  // under a step in progress.
  if (_busy || _voidApproving || !_voidShown) return;
  _voidShown = false;
  closePicker();
  emit changed();
}

QCoro::Task<> LeftOpenPanelController::voidSale(ReasonAnswer reason) {
  if (_busy || _voidApproving) co_return;
  _error.clear();
  // Said before anyone is asked to approve a void that cannot go ahead.
  if (_s.basket->tendersTaken()) {
    _error = TenderTakenException().message();
    _voidShown = false;
    closePicker();
    emit changed();
    co_return;
  }
  // Until the approval is answered, this flag blocks back(), takeOver() and a second voidSale().
  _voidApproving = true;
  emit changed();
  QPointer<LeftOpenPanelController> self(this);
  const int generation = _generation;
  const std::optional<QString> approver = co_await _session.approve(QStringLiteral("saleLeftOpen"));
  // Nothing is cleared on this exit: when the generation differs, reset() has already done so, and
  // the flags now belong to the new panel.
  if (!self || generation != _generation) co_return;
  _voidApproving = false;
  if (!approver) {
    _voidShown = false;
    closePicker();
    emit changed();
    co_return;
  }
  _busy = true;
  emit changed();
  try {
    co_await _s.basket->voidLeftOpen(approverToRecord(*approver), reason.name, reason.id);
    if (!self) co_return;
    _session.queued();
    _session.toast(QStringLiteral("Sale voided"), ToastKind::success);
    emit done();
  } catch (...) {
    if (!self) co_return;
    _error = describeError(std::current_exception(), std::nullopt, QStringLiteral("void a sale left open"),
                           QStringLiteral("Couldn’t void this sale. Try again."));
    // A failed void leaves the void view and keeps the error on the panel; another attempt starts
    // again from startVoid() with a new picker.
    _voidShown = false;
    closePicker();
  }
  _busy = false;
  emit changed();
}
