/*
 * Drives the receipt search from its form, through a database query, to the found receipt.
 * Starting a search stores either number or day terms and clears the other kind, and those terms
 * decide whether results or the form are showing. A generation counter ties each query to the
 * search that started it, so late answers are dropped. A refund confirmed in the found receipt
 * ends the search and becomes the result that the opening function returns.
 */
#include "features/receipt/presentation/history/receipt_search_controller.h"

#include <QQuickItem>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

#include "features/receipt/presentation/history/date_picker_controller.h"
#include "features/receipt/presentation/history/time_picker_controller.h"
#include "features/sale/data/sale_repository.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/widgets/dialog_opening.h"

ReceiptSearchController::ReceiptSearchController(ReceiptSearchInputs inputs, QObject* parent)
    : QObject(parent), _inputs(std::move(inputs)) {}

void ReceiptSearchController::setNumberText(const QString& text) {
  // Stopping on equal text keeps a two-way QML binding from signalling again for a value it has
  // just written.
  if (text == _numberText) return;
  _numberText = text;
  emit changed();
}

void ReceiptSearchController::setAmountText(const QString& text) {
  if (text == _amountText) return;
  _amountText = text;
  emit changed();
}

// The day is kept as a distance from today in shop time: with 3 days back on 10 March this gives 7
// March.
QDate ReceiptSearchController::chosenDay() const { return shopNow().date().addDays(-_daysBack); }

QStringList ReceiptSearchController::tags() const {
  if (_number) return {_number->tag()};
  if (_day) return _day->tags();
  return {};
}

ReceiptSearchController::ResultFace ReceiptSearchController::resultFace() const {
  switch (_query) {
    case Query::running:
      return ResultFace::Loading;
    case Query::failed:
      return ResultFace::Failed;
    case Query::done:
      return _results.isEmpty() ? ResultFace::Empty : ResultFace::List;
    case Query::none:
      break;
  }
  return ResultFace::None;
}

QString ReceiptSearchController::emptyText() const {
  return _day ? QStringLiteral("Try another time or amount. Older sales are in the back office.")
              : QStringLiteral("Try another receipt number. Older sales are in the back office.");
}

QVariantList ReceiptSearchController::rows() const {
  QVariantList rows;
  for (const SaleRecord& sale : _results) {
    const FoundSaleRow row = FoundSaleRow::of(sale);
    rows << QVariantMap{{"key", QStringLiteral("find-receipt-") + row.id},
                        {"id", row.id},
                        {"time", row.time},
                        {"receipt", row.receipt},
                        {"till", row.till},
                        {"items", row.items},
                        {"voided", row.voided},
                        {"total", row.total}};
  }
  return rows;
}

bool ReceiptSearchController::canShowMore() const {
  // A number search that can match one sale has no further page, whatever its result count.
  if (_query != Query::done || (_number && _number->findsOne())) return false;
  // A full page means there may be more: with a limit of 20, 20 sales offer the button and 19 do
  // not. If exactly 20 exist, the next query simply brings the same 20.
  return _results.size() >= _limit;
}

void ReceiptSearchController::chooseWay(Way way) {
  _byDate = way == Way::Date;
  emit changed();
  // Emitted after changed, so bindings have already switched to the number form when its field is
  // asked to take focus.
  if (!_byDate) emit focusNumber();
}

void ReceiptSearchController::dayBefore() {
  ++_daysBack;
  emit changed();
}

void ReceiptSearchController::dayAfter() {
  if (_daysBack == 0) return;
  --_daysBack;
  emit changed();
}

void ReceiptSearchController::setView(QQuickItem* view) {
  if (_view == view) return;
  _view = view;
  emit viewChanged();
}

void ReceiptSearchController::openDatePicker() { pickDay(); }

QCoro::Task<> ReceiptSearchController::pickDay() {
  // Both pickers share this flag, so a second tap or the other picker is ignored while one is
  // open.
  if (_pickerOpen || !_view) co_return;
  QPointer<ReceiptSearchController> self(this);
  _pickerOpen = true;
  const QDate today = shopNow().date();
  std::optional<QDate> picked;
  try {
    picked = co_await showPosDatePicker(_view, today.addYears(-6), chosenDay(), today);
  } catch (...) {
    // A picker that fails to open is reported and leaves picked empty, so the chosen day stays and
    // the flag below is still released.
    reportError(std::current_exception(), currentStack(), QStringLiteral("open date picker"));
  }
  if (!self) co_return;
  _pickerOpen = false;
  if (picked) chooseDay(*picked);
}

void ReceiptSearchController::chooseDay(QDate day) {
  // A day after today would give a negative distance; it becomes 0, which keeps the count from
  // going below zero as dayAfter also does.
  _daysBack = qMax(0, daysBackTo(day, shopNow().date()));
  emit changed();
}

void ReceiptSearchController::chooseTime(QTime time) {
  // Seconds are dropped, so 9:05:42 is stored as 9:05:00.
  _time = QTime(time.hour(), time.minute());
  emit changed();
}

void ReceiptSearchController::openTimePicker() { pickTime(); }

QCoro::Task<> ReceiptSearchController::pickTime() {
  if (_pickerOpen || !_view) co_return;
  QPointer<ReceiptSearchController> self(this);
  _pickerOpen = true;
  const QTime now = shopNow().toQDateTime().time();
  // Opens on the time chosen before, or else on the current shop time to the minute.
  const QTime start = _time.value_or(QTime(now.hour(), now.minute()));
  std::optional<QTime> picked;
  try {
    picked = co_await showPosTimePicker(_view, start);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("open time picker"));
  }
  if (!self) co_return;
  _pickerOpen = false;
  if (picked) chooseTime(*picked);
}

void ReceiptSearchController::clearTime() {
  _time.reset();
  emit changed();
}

void ReceiptSearchController::search() {
  if (_byDate)
    searchDay();
  else
    searchNumber();
}

void ReceiptSearchController::searchNumber() {
  const std::optional<NumberSearch> number = NumberSearch::of(_numberText);
  // Text that yields no number search changes nothing, so the form stays as it is.
  if (!number) return;
  _number = number;
  _day.reset();
  _limit = kSearchPage;
  // True lets a single match open its receipt straight away; day searches and further pages pass
  // false and stay on the list.
  runQuery(true);
}

void ReceiptSearchController::searchDay() {
  _day = DaySearch{chosenDay(), _daysBack, _time, DaySearch::amountOf(_amountText)};
  _number.reset();
  _limit = kSearchPage;
  runQuery(false);
}

void ReceiptSearchController::changeSearch() {
  _number.reset();
  _day.reset();
  _query = Query::none;
  _results.clear();
  ++_generation;  // a query still running is forgotten
  emit changed();
}

void ReceiptSearchController::showMore() {
  if (!canShowMore()) return;
  // The query runs again from the start with a larger limit, and its answer replaces the rows
  // instead of being appended.
  _limit += kSearchPage;
  runQuery(false);
}

QCoro::Task<> ReceiptSearchController::runQuery(bool openSingle) {
  QPointer<ReceiptSearchController> self(this);
  // If search 1 is still running when search 2 starts, the counter is 2; search 1 then finds its
  // own 1 out of date and leaves without touching the results or the failure.
  const int generation = ++_generation;
  _query = Query::running;
  _failure.clear();
  emit changed();
  // Copied into the coroutine frame, because changeSearch or a new search can reset the members
  // while the query is awaited.
  const std::optional<NumberSearch> number = _number;
  const std::optional<DaySearch> day = _day;
  const int limit = _limit;
  try {
    QList<SaleRecord> sales;
    if (number) {
      sales = co_await number->run(*_inputs.sales, limit);
    } else if (day) {
      sales = co_await _inputs.sales->lookUpSales(day->lookup(), limit);
    }
    if (!self || generation != _generation) co_return;
    _results = sales;
    _query = Query::done;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self || generation != _generation) co_return;
    _failure = describeError(error, currentStack(), QStringLiteral("find receipt"));
    _results.clear();
    _query = Query::failed;
  }
  emit changed();
  if (openSingle && number && _results.size() == 1 && !_closed) openSale(_results.first().id);
}

void ReceiptSearchController::openSale(const QString& saleId) {
  if (_foundOpen || _closed || !_view) return;
  for (const SaleRecord& sale : _results) {
    if (sale.id == saleId) {
      // The sale is passed by value, so the found receipt keeps it even if a later query replaces
      // the results. An id that is not in the results opens nothing.
      showFound(sale);
      return;
    }
  }
}

QCoro::Task<> ReceiptSearchController::showFound(SaleRecord sale) {
  QPointer<ReceiptSearchController> self(this);
  _foundOpen = true;
  auto* controller =
      new FoundReceiptController(std::move(sale), *_inputs.sales, *_inputs.printing, _inputs.refundsEnabled);
  QPointer<FoundReceiptController> alive(controller);
  QPointer<QQuickItem> dialog;
  try {
    dialog = openDialogOver(_view, QStringLiteral("Vantrel/Receipt/presentation/history/FoundReceiptDialog.qml"),
                            controller, "the receipt");
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("open found receipt"));
    // Without this reset, one failed opening would block openSale for as long as the search stays
    // open.
    if (self) _foundOpen = false;
    co_return;
  }
  co_await qCoro(controller, &FoundReceiptController::closed);
  // The result is copied before the dialog is deleted, and a controller that is already gone
  // counts as no refund.
  const std::optional<SaleRecord> refund = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  if (!self) co_return;
  _foundOpen = false;
  if (refund) finish(refund);
}

void ReceiptSearchController::dismiss() { finish(std::nullopt); }

void ReceiptSearchController::finish(std::optional<SaleRecord> result) {
  if (_closed) return;
  _closed = true;
  // Stored before closed is emitted, since showFindReceiptDialog reads it as soon as that signal
  // resumes it.
  _result = std::move(result);
  // Makes a query that is still running out of date, so it cannot change the state or open a
  // receipt after closing.
  ++_generation;
  emit closed();
}

QCoro::Task<std::optional<SaleRecord>> showFindReceiptDialog(QQuickItem* over, ReceiptSearchInputs inputs) {
  auto* controller = new ReceiptSearchController(std::move(inputs));
  QPointer<ReceiptSearchController> alive(controller);
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/Receipt/presentation/history/ReceiptSearchDialog.qml"), controller,
                     "the receipt search");
  co_await qCoro(controller, &ReceiptSearchController::closed);
  const std::optional<SaleRecord> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result;
}
