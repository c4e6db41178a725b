/*
 * Drives a table of slips with tabs, periods and pages. Choosing a tab or period resets the start
 * and the error, announces the change, then calls _load, which reads from the tab's loader unless
 * that pair is already in _loaded. Rows, total and face are worked out from _loaded on demand, so
 * paging and returning to a tab need no new read. Answers that arrive after replaceTabs are
 * recognised by _generation and dropped.
 */
#include "features/back_office/presentation/slips/slip_area.h"

#include <QPointer>
#include <QVariantMap>

#include <stdexcept>

#include "features/back_office/domain/bo_paging.h"
#include "features/back_office/presentation/slips/slip_page_controller.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

const QString kSlipPage = QStringLiteral("Vantrel/BackOffice/presentation/slips/SlipPage.qml");

}  // namespace

QString slipRowKey(const SlipRow& row) {
  const qint64 micros = row.at.time_since_epoch().count();
  // A row without cells gets an empty last part instead of an out-of-range read.
  return QStringLiteral("slip-row-%1-%2").arg(micros).arg(row.cells.value(0));
}

QString slipEmptyText(const SlipTab& tab, BoPeriod period) { return tab.emptyText + u' ' + emptyEnding(period); }

QString slipPageTitle(const SlipRow& row) {
  return row.kind + QStringLiteral(" · ") + boDate(row.at) + QStringLiteral(", ") + boTime(row.at);
}

SlipAreaController::SlipAreaController(QString title, QList<SlipTab> tabs, QObject* parent)
    : QObject(parent), _title(std::move(title)), _tabs(std::move(tabs)) {
  // The tab index starts at 0 and is used with at(), so there must be a tab for it to point to.
  if (_tabs.isEmpty()) throw std::logic_error("a slip area without tabs");
}

QStringList SlipAreaController::tabLabels() const {
  QStringList labels;
  for (const SlipTab& tab : _tabs) labels << tab.label;
  return labels;
}

const QList<SlipRow>* SlipAreaController::loadedRows() const {
  const auto found = _loaded.constFind(LoadKey(_tab, static_cast<int>(_period)));
  // Null means not loaded yet, while an empty list means loaded with nothing in it; face depends
  // on the difference. The pointer is into _loaded, so don't keep it across a change of that map.
  return found == _loaded.constEnd() ? nullptr : &*found;
}

SlipAreaController::Face SlipAreaController::face() const {
  // An error comes before any rows, and rows() returns none for as long as it is set.
  if (_error) return Face::Failed;
  const QList<SlipRow>* rows = loadedRows();
  if (!rows) return Face::Loading;
  return rows->isEmpty() ? Face::Empty : Face::Table;
}

QString SlipAreaController::emptyText() const { return slipEmptyText(_tabs.at(_tab), _period); }

QVariantList SlipAreaController::columns() const {
  QVariantList columns;
  const auto column = [](const QString& title, double flex, std::optional<double> width, bool right, bool mono,
                         const QString& cell) {
    QVariantMap map{{QStringLiteral("title"), title},      {QStringLiteral("flex"), flex},
                    {QStringLiteral("alignRight"), right}, {QStringLiteral("mono"), mono},
                    {QStringLiteral("cell"), cell},        {QStringLiteral("size"), mono ? 16 : 17}};
    // The key is left out altogether when the column has no fixed width, so the table can tell it
    // from a width of 0.
    if (width) map.insert(QStringLiteral("width"), *width);
    return map;
  };
  columns << column(QStringLiteral("Date"), 1, 140, false, false, QStringLiteral("date"))
          << column(QStringLiteral("Time"), 1, 90, false, false, QStringLiteral("time"));
  const QList<SlipColumn>& own = _tabs.at(_tab).columns;
  for (qsizetype i = 0; i < own.size(); ++i) {
    const SlipColumn& c = own.at(i);
    // The cell key is the column's position, "c0" for the first, and rows() names its cells in the
    // same way. The order of a row's cells must therefore match its tab's columns.
    columns << column(c.title, c.flex, c.width, c.alignRight, c.mono, QStringLiteral("c%1").arg(i));
  }
  return columns;
}

QVariantList SlipAreaController::rows() const {
  QVariantList rows;
  const QList<SlipRow>* loaded = loadedRows();
  if (!loaded || _error) return rows;
  // Stops at the last row on a short page: were the page size 20, 45 rows with a start of 40 would
  // give rows 40 to 44.
  const qsizetype end = std::min<qsizetype>(loaded->size(), _start + kBoPageSize);
  for (qsizetype i = _start; i < end; ++i) {
    const SlipRow& row = loaded->at(i);
    QVariantMap map{{QStringLiteral("key"), slipRowKey(row)},
                    {QStringLiteral("date"), boDate(row.at)},
                    {QStringLiteral("time"), boTime(row.at)},
                    {QStringLiteral("index"), static_cast<int>(i - _start)}};
    for (qsizetype c = 0; c < row.cells.size(); ++c) map.insert(QStringLiteral("c%1").arg(c), row.cells.at(c));
    rows << map;
  }
  return rows;
}

int SlipAreaController::total() const {
  const QList<SlipRow>* loaded = loadedRows();
  return loaded ? static_cast<int>(loaded->size()) : 0;
}

void SlipAreaController::open() { _load(); }

void SlipAreaController::_pick(int index) {
  if (index < 0 || index >= _tabs.size()) return;
  _tab = index;
  _start = 0;
  // An error belongs to the choice it happened in; left in place it would hide the rows of the new
  // one.
  _error.reset();
  emit shownChanged();
  _load();
}

void SlipAreaController::_pickPeriod(const QString& name) {
  const std::optional<BoPeriod> period = boPeriodNamed(name);
  // Unlike a tab, a period chosen again does nothing, so after a failure it is picking the tab
  // again that retries the read.
  if (!period || *period == _period) return;
  _period = *period;
  _start = 0;
  _error.reset();
  emit shownChanged();
  _load();
}

void SlipAreaController::page(int start) {
  // Only the lower end is bounded; a start past the last row shows an empty page.
  _start = std::max(0, start);
  emit shownChanged();
}

void SlipAreaController::openRow(int index, BackOfficeState* nav) {
  const QList<SlipRow>* loaded = loadedRows();
  // Turns the index on the page into one in the whole list: start 20 and index 3 give row 23.
  const qsizetype at = _start + index;
  if (!nav || !loaded || index < 0 || at >= loaded->size()) return;
  // Nothing is reloaded when the slip page is popped.
  nav->push(slipPageRoute(loaded->at(at), _title));
}

void SlipAreaController::replaceTabs(QList<SlipTab> tabs) {
  if (tabs.isEmpty()) throw std::logic_error("a slip area without tabs");
  _tabs = std::move(tabs);
  // Raised before anything else is loaded, so a read begun for the old tabs cannot store its rows
  // under an index that now means another tab.
  ++_generation;
  _tab = 0;
  _start = 0;
  _period = BoPeriod::last7;
  _loaded.clear();
  _error.reset();
  emit tabsChanged();
  emit shownChanged();
  _load();
}

QCoro::Task<> SlipAreaController::_load() {
  const LoadKey key(_tab, static_cast<int>(_period));
  // Each tab and period is read at most once per visit of the page.
  if (_loaded.contains(key)) co_return;
  QPointer<SlipAreaController> self(this);
  const int generation = _generation;
  // Holding the loader here keeps it alive through the wait, even if replaceTabs drops the tab
  // that owned it.
  const std::shared_ptr<SlipLoader> loader = _tabs.at(_tab).loader;
  const Instant from = since(_period, tillNow());
  ++_loadsStarted;
  QList<SlipRow> rows;
  try {
    rows = co_await loader->load(from);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (!self || generation != _generation) co_return;
    // A failure of a tab or period no longer chosen is not this one's.
    if (key != LoadKey(_tab, static_cast<int>(_period))) co_return;
    _error = describeError(failure, std::nullopt, _title);
    emit shownChanged();
    co_return;
  }
  if (!self || generation != _generation) co_return;
  // Rows are kept even when another tab or period has been chosen meanwhile, ready for a return to
  // this one.
  _loaded.insert(key, std::move(rows));
  // The same choice can have two reads under way, and a success clears the error an earlier one
  // left. A read for another choice must not touch the error on show.
  if (key == LoadKey(_tab, static_cast<int>(_period))) _error.reset();
  emit shownChanged();
}

BoRoute slipPageRoute(SlipRow row, const QString& areaTitle) {
  return BoRoute{.path = kSlipPage, .controller = new SlipPageController(std::move(row), areaTitle)};
}
