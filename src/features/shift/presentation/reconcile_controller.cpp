/*
 * Loads one shop day of money lines and serves it to QML as plain lists and maps, narrowed by a
 * chosen till and a chosen kind of line. The constructor and tryAgain start load, which gathers a
 * ReconcileDay piece by piece and publishes it whole in _day; until then no lines are listed.
 * rows, totals and the receipt lookup all go through shownLines, so they agree on what is visible.
 * loadChanged announces a change of face, shownChanged a change of what is listed.
 * showReconcilePage makes the controller and waits for its closed signal before it removes the
 * page.
 */
#include "features/shift/presentation/reconcile_controller.h"

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>

#include <iterator>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/shift/data/shift_repository.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

// filterLabels and chooseFilter work with positions in this array, while filterIndex returns the
// enum's number. The order here therefore has to follow the enum's values from 0, or the picker
// would mark another filter than the chosen one.
constexpr MoneyFilter kFilters[] = {MoneyFilter::everything, MoneyFilter::needsALook, MoneyFilter::sales,
                                    MoneyFilter::refundsAndVoids, MoneyFilter::cashInAndOut};

QString numberedTill(const QString& name, int number) {
  return name.isEmpty() ? QStringLiteral("Till ") + QString::number(number) : name;
}

QVariantMap total(const QString& label, std::int64_t pence) {
  return {{QStringLiteral("label"), label},
          {QStringLiteral("key"), QStringLiteral("reconcile-total-") + label},
          {QStringLiteral("amount"), formatPence(pence)}};
}

QVariantMap column(const char* title, int weight) {
  return {{QStringLiteral("title"), QString::fromUtf8(title)}, {QStringLiteral("weight"), weight}};
}

}  // namespace

// Trimming comes before the split because a leading space would otherwise give an empty first
// part: "  Mary Ann" gives "Mary".
QString firstNameOf(const QString& name) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return {};
  return trimmed.split(space).first();
}

QString unsentNoteOf(const StoreZTill& till) {
  const QString count =
      till.unsent == 1 ? QStringLiteral("1 sale") : QString::number(till.unsent) + QStringLiteral(" sales");
  return numberedTill(till.name, till.number) + QStringLiteral(": ") + count + QStringLiteral(" not sent yet");
}

ReconcileController::ReconcileController(ReconcileInputs inputs, double pageHeight, QObject* parent)
    : QObject(parent), _inputs(std::move(inputs)), _pageHeight(pageHeight) {
  // The returned task is not kept. A QCoro task starts at once and runs on after its handle is
  // dropped, so load has to deal with its own errors.
  load(_generation);
}

ReconcileController::Face ReconcileController::face() const {
  if (_day) return Face::Loaded;
  return _failure ? Face::Failed : Face::Loading;
}

// The controller may be gone when a co_await resumes, so current() is asked before members are
// touched again. A failure to read the tills or the day's lines ends the load; the two later reads
// may fail and just leave their part empty.
QCoro::Task<> ReconcileController::load(int generation) {
  QPointer<ReconcileController> self(this);
  // An answer of a load that "Try again" has since replaced is dropped.
  const auto current = [&] { return self && generation == _generation; };
  const Instant since = shopDayStart(tillNow());
  ReconcileDay day;
  try {
    day.tills = co_await _inputs.reconcile->tills();
    if (!current()) co_return;
    day.lines = co_await _inputs.reconcile->today(since);
  } catch (...) {
    if (!current()) co_return;
    _failure = describeError(std::current_exception(), std::nullopt, QStringLiteral("reconcile"));
    emit loadChanged();
    co_return;
  }
  if (!current()) co_return;

  // Without the other tills or the staff names the page still shows the day.
  try {
    day.others = co_await _inputs.shifts->storeZTills();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("reconcile: other tills"));
  }
  if (!current()) co_return;
  if (const std::optional<QString> shop = _inputs.links->shopId()) {
    try {
      const QList<ReconcileStaff> staff = co_await _inputs.links->staffOfShop(*shop);
      for (const ReconcileStaff& person : staff) {
        const bool named = person.displayName && !person.displayName->trimmed().isEmpty();
        day.names.insert(person.id, named ? *person.displayName : person.name);
      }
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("reconcile: staff names"));
      day.names.clear();
    }
    if (!current()) co_return;
  }
  // The day is stored in one step after the last await, so no getter sees half of it. Both signals
  // are needed: face and tillItems are bound to loadChanged, rows and totals to shownChanged.
  _day = std::move(day);
  emit loadChanged();
  emit shownChanged();
}

// Ignored unless the last load failed. The failure is cleared before loadChanged so that the page
// turns to Loading, and the raised number makes a load started under the old one stop at its next
// check.
void ReconcileController::tryAgain() {
  if (face() != Face::Failed) return;
  _failure.reset();
  ++_generation;
  emit loadChanged();
  load(_generation);
}

QVariantList ReconcileController::tillItems() const {
  QVariantList items{
      QVariantMap{{QStringLiteral("value"), QString()}, {QStringLiteral("label"), QStringLiteral("All tills")}}};
  if (!_day) return items;
  for (const ShopTill& till : _day->tills)
    items << QVariantMap{{QStringLiteral("value"), till.id},
                         {QStringLiteral("label"), numberedTill(till.name, till.number)}};
  return items;
}

QStringList ReconcileController::filterLabels() const {
  QStringList labels;
  for (MoneyFilter filter : kFilters) labels << labelOf(filter);
  return labels;
}

// The empty value of "All tills" and an invalid variant both become "no choice", so that case has
// a single form and shownLines can skip the till test.
void ReconcileController::chooseTill(const QVariant& tillId) {
  const QString id = tillId.isValid() ? tillId.toString() : QString();
  const std::optional<QString> chosen = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
  if (chosen == _chosenTill) return;
  _chosenTill = chosen;
  emit shownChanged();
}

void ReconcileController::chooseFilter(int index) {
  if (index < 0 || index >= int(std::size(kFilters)) || kFilters[index] == _filter) return;
  _filter = kFilters[index];
  emit shownChanged();
}

// Filtered afresh on each call, keeping the loaded order; a line has to pass both the till and the
// kind.
QList<MoneyLine> ReconcileController::shownLines() const {
  QList<MoneyLine> shown;
  if (!_day) return shown;
  for (const MoneyLine& line : _day->lines) {
    if (_chosenTill && line.tillId != *_chosenTill) continue;
    if (keeps(_filter, line)) shown << line;
  }
  return shown;
}

QVariantList ReconcileController::unsentNotes() const {
  QVariantList notes;
  if (!_day) return notes;
  for (const StoreZTill& till : _day->others) {
    // The chosen kind of line plays no part here, just the till; tills with nothing unsent are
    // left out.
    if (till.unsent < 1 || (_chosenTill && till.tillId != *_chosenTill)) continue;
    notes << QVariantMap{{QStringLiteral("key"), QStringLiteral("reconcile-unsent-") + till.tillId},
                         {QStringLiteral("text"), unsentNoteOf(till)}};
  }
  return notes;
}

QVariantList ReconcileController::totals() const {
  const MoneyTotals sums = shownTotals();
  return {
      total(QStringLiteral("Sales"), sums.salesPence),       total(QStringLiteral("Refunds"), sums.refundsPence),
      total(QStringLiteral("Void sales"), sums.voidedPence), total(QStringLiteral("Paid in"), sums.moneyInPence),
      total(QStringLiteral("Paid out"), sums.paidOutPence),  total(QStringLiteral("Safe drops"), sums.cashLiftsPence)};
}

QVariantList ReconcileController::columns() const {
  // The order has to match the cells built in rows, and noteColumn's 5 is Type counted from 0, so
  // moving a column means changing all three places.
  return {column("Date", 8),  column("Time", 5),  column("Till", 6),     column("Receipt", 9),
          column("Staff", 7), column("Type", 14), column("How paid", 8), column("Amount", 8)};
}

QString ReconcileController::tillName(const QString& tillId) const {
  if (!_day) return {};
  for (const ShopTill& till : _day->tills) {
    if (till.id == tillId) return numberedTill(till.name, till.number);
  }
  return {};
}

QString ReconcileController::staffName(const std::optional<QString>& staffId) const {
  if (!_day || !staffId) return {};
  return firstNameOf(_day->names.value(*staffId));
}

QVariantList ReconcileController::rows() const {
  QVariantList rows;
  for (const MoneyLine& line : shownLines()) {
    const QDateTime at = shopTime(line.at).toQDateTime();
    // A missing receipt number and a zero amount show "-", while a missing way of paying stays
    // blank.
    const QVariantList cells{at.toString(QStringLiteral("d MMM yyyy")),
                             at.toString(QStringLiteral("HH:mm")),
                             tillName(line.tillId),
                             line.receiptNumber.value_or(QStringLiteral("-")),
                             staffName(line.staffId),
                             labelOf(line.kind),
                             line.howPaid.value_or(QString()),
                             line.totalPence == 0 ? QStringLiteral("-") : formatPence(line.totalPence)};
    rows << QVariantMap{{QStringLiteral("id"), line.id},
                        {QStringLiteral("key"), QStringLiteral("reconcile-line-") + line.id},
                        {QStringLiteral("cells"), cells},
                        {QStringLiteral("note"), line.what.value_or(QString())},
                        {QStringLiteral("flagged"), line.flag.has_value()},
                        {QStringLiteral("opens"), line.saleId.has_value()}};
  }
  return rows;
}

void ReconcileController::openLine(const QString& lineId) { runOpen(lineId); }

// The id is taken by value because the coroutine can outlive the caller's string. The search
// covers the shown lines, so a line filtered out opens nothing, and neither does one without a
// sale.
QCoro::Task<> ReconcileController::runOpen(QString lineId) {
  std::optional<QString> saleId;
  for (const MoneyLine& line : shownLines()) {
    if (line.id == lineId) saleId = line.saleId;
  }
  if (!saleId || _closed) co_return;
  QPointer<ReconcileController> self(this);
  try {
    const std::optional<SaleRecord> sale = co_await _inputs.links->saleById(*saleId);
    // A sale that no longer exists, or a page already gone, opens nothing.
    if (!self || self->_closed || !sale) co_return;
    co_await _inputs.links->showSaleReceipt(*sale);
  } catch (...) {
    if (self && !self->_closed)
      emit self->toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("open receipt")));
  }
}

// The flag is set before the signal, so slots already see the page as closed, and a second call
// emits nothing.
void ReconcileController::close() {
  if (_closed) return;
  _closed = true;
  emit closed();
}

QCoro::Task<> showReconcilePage(QQuickItem* over, ReconcileInputs inputs, double pageHeight) {
  auto* controller = new ReconcileController(std::move(inputs), pageHeight);
  QPointer<QQuickItem> page = openDialogOver(over, QStringLiteral("Vantrel/Shift/presentation/ReconcilePage.qml"),
                                             controller, "the reconcile page");
  co_await qCoro(controller, &ReconcileController::closed);
  // The pointer is null if the dialog has already been destroyed. deleteLater waits for the event
  // loop, since this code may still be running inside the emit of closed.
  if (page) page->deleteLater();
}
