/*
 * Feeds the Data tab from the till data service and runs its slow work as coroutines on the panel.
 * Showing the tab starts a timer that reads the counts again and again, and hiding it stops the
 * timer and disables the repairs. Fetch and rebuild each raise a flag that blocks the other,
 * report through the shared note and end with a new reading. The panel can be destroyed while a
 * task is suspended, so the tasks check for that after waiting, before they touch members.
 */
#include "features/hardware/presentation/data_panel.h"

#include <qcoro/qcorosignal.h>

#include "features/hardware/domain/data_tab_texts.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

QString rowKey(const QString& table) {
  if (table == QStringLiteral("catalogue_items")) return QStringLiteral("data-known");
  if (table == QStringLiteral("site_products")) return QStringLiteral("data-products");
  return QStringLiteral("data-table-") + table;
}

}  // namespace

DataPanel::DataPanel(Inputs inputs, QObject* parent) : QObject(parent), _inputs(std::move(inputs)) {
  _timer.setInterval(kReadEvery);
  // Nobody waits for this task; it runs on after the local is gone, and `read` handles its own
  // errors.
  connect(&_timer, &SeamTimer::timeout, this, [this] { auto reading = read(); });
}

DataPanel::~DataPanel() { *_alive = false; }

QVariantList DataPanel::groups() const {
  // Taken once, so that all ages in one list are measured from the same moment.
  const Instant now = clockSeam().pcNow();
  QVariantList list;
  for (const TableGroup& group : _groups) {
    QVariantList rows;
    for (const TableCount& table : group.tables) {
      // The list of codes waiting to be asked online changes all day; its age says nothing.
      const bool aged = table.updatedAt && table.table != QStringLiteral("scan_misses");
      rows << QVariantMap{
          {QStringLiteral("key"), rowKey(table.table)},
          {QStringLiteral("label"), table.label},
          {QStringLiteral("missing"), table.rows < 0},
          {QStringLiteral("count"), table.rows < 0 ? QStringLiteral("Not on this PC") : QString::number(table.rows)},
          {QStringLiteral("ago"), aged ? QStringLiteral("updated ") + agoText(*table.updatedAt, now) : QString()}};
    }
    list << QVariantMap{{QStringLiteral("title"), group.title}, {QStringLiteral("rows"), rows}};
  }
  return list;
}

QString DataPanel::synced() const {
  const SyncSummary sync = _inputs.sync->syncSummary();
  return lastSyncedText(sync.live, sync.lastSynced, tillNow());
}

QVariantList DataPanel::lines() const {
  QVariantList list;
  for (const BarcodeLine& line : _lines) {
    list << QVariantMap{{QStringLiteral("label"), line.label},
                        {QStringLiteral("found"), line.ok},
                        {QStringLiteral("text"), line.text},
                        {QStringLiteral("key"), QStringLiteral("data-line-") + line.label}};
  }
  return list;
}

QString DataPanel::fetchText() const {
  return _fetching ? QStringLiteral("Fetching…") : QStringLiteral("Fetch missing products");
}

QString DataPanel::rebuildText() const {
  return _rebuilding ? QStringLiteral("Rebuilding…") : QStringLiteral("Rebuild till data");
}

void DataPanel::show() {
  // A repeated call must not restart the timer or begin another reading.
  if (_shown) return;
  _shown = true;
  _timer.start();
  // `canFetch` and `canRebuild` depend on `_shown`, so their bindings have to be told here and in
  // `hide`.
  emit workChanged();
  auto reading = read();
}

void DataPanel::hide() {
  if (!_shown) return;
  _shown = false;
  // Stops only new ticks. A reading or repair already under way runs to its end and still stores
  // its result.
  _timer.stop();
  emit workChanged();
}

void DataPanel::setNote(QString note) {
  _note = std::move(note);
  emit workChanged();
}

QCoro::Task<> DataPanel::read() {
  // A tick that comes while the last reading still runs is dropped.
  if (_reading || !_inputs.data) co_return;
  // The weak pointer expires when the panel and its `_alive` member are destroyed. It lives in the
  // coroutine's own frame, so it can be tested even when `this` is gone.
  const std::weak_ptr<bool> alive = _alive;
  _reading = true;
  // The local copy keeps the service alive through the waits, even if the panel and its inputs go
  // first.
  auto data = _inputs.data;
  std::optional<QList<TableGroup>> groups;
  std::optional<qint64> unsent;
  try {
    groups = co_await data->tables();
    unsent = co_await data->unsent();
  } catch (...) {
    // A reading that outlives the tab is of no interest to anyone.
    if (!alive.expired()) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("read what this till holds"));
    }
  }
  if (alive.expired()) co_return;
  // Cleared before the check for missing results; otherwise one failed reading would block all
  // later ones.
  _reading = false;
  // Both results or neither: if the tables were read but the unsent count failed, the old figures
  // stay together.
  if (!groups || !unsent) co_return;
  _groups = std::move(*groups);
  _unsent = *unsent;
  emit countsChanged();
}

void DataPanel::check(const QString& code) { auto checking = checkNow(code); }

// `code` is taken by value because the task may outlive the caller's string.
QCoro::Task<> DataPanel::checkNow(QString code) {
  code = code.trimmed();
  if (code.isEmpty() || !_inputs.data) co_return;
  const std::weak_ptr<bool> alive = _alive;
  auto data = _inputs.data;
  try {
    auto lines = co_await data->checkBarcode(code);
    if (alive.expired()) co_return;
    _lines = std::move(lines);
    emit checkChanged();
  } catch (...) {
    const QString sentence = describeError(std::current_exception(), currentStack(), QStringLiteral("check a barcode"),
                                           QStringLiteral("Couldn’t check. Try again."));
    // The lines of the previous check stay on screen when a check fails; only the note changes.
    if (!alive.expired()) setNote(sentence);
  }
}

void DataPanel::fetch() { auto fetching = fetchNow(); }

QCoro::Task<> DataPanel::fetchNow() {
  if (!canFetch() || !_inputs.data) co_return;
  const std::weak_ptr<bool> alive = _alive;
  // Set before `setNote`, whose signal then announces the cleared note and the disabled buttons
  // together. The end of the task uses the same order.
  _fetching = true;
  setNote({});
  auto data = _inputs.data;
  QString note;
  try {
    const bool done = co_await data->fetchMissing();
    note = done ? QStringLiteral("Your products are up to date.") : QStringLiteral("Couldn’t finish. Try again.");
  } catch (...) {
    note = describeError(std::current_exception(), currentStack(), QStringLiteral("fetch missing products"),
                         QStringLiteral("Couldn’t finish. Try again."));
  }
  if (alive.expired()) co_return;
  _fetching = false;
  setNote(note);
  // Shows the new counts without waiting for a tick. If a timed reading is still running, this one
  // is dropped.
  co_await read();
}

void DataPanel::rebuild() { auto rebuilding = rebuildNow(); }

void DataPanel::answerRebuild(bool yes) { emit rebuildAnswered(yes); }

// Asks "Rebuild this till’s data?" on the tab's own screen, whose "Rebuild" answers yes.
QCoro::Task<bool> DataPanel::askRebuild() {
  // Listening for the answer starts only on the next line, so `answerRebuild` has to be called
  // after the handlers of this signal have returned.
  emit rebuildAsked();
  const bool yes = co_await qCoro(this, &DataPanel::rebuildAnswered);
  co_return yes;
}

QCoro::Task<> DataPanel::rebuildNow() {
  if (!canRebuild() || !_inputs.data) co_return;
  const std::weak_ptr<bool> alive = _alive;
  auto data = _inputs.data;
  // Asked anew at each call, because the connection or the basket may change while the question
  // stands open.
  const auto online = [this] { return _inputs.sync->syncSummary().online; };
  const auto saleOpen = [this] { return _inputs.sale->saleOpen(); };
  QString note;
  try {
    // Checked before asking, so the user is not asked to confirm a rebuild that cannot start.
    // `_rebuilding` is not set yet, so leaving here has nothing to undo.
    if (const auto block = co_await data->blocked(online(), saleOpen())) {
      if (!alive.expired()) setNote(rebuildBlockText(*block));
      co_return;
    }
    if (alive.expired()) co_return;
    const bool yes = co_await askRebuild();
    // Everything may have changed during the question: the tab may be hidden or a fetch started.
    // If rebuild was pressed twice, one answer releases both tasks, and the second stops here
    // while the first is rebuilding.
    if (alive.expired() || !yes || !_shown || _fetching || _rebuilding) co_return;
    _rebuilding = true;
    setNote({});
    // The state is passed again because the first check may be long out of date; a block at this
    // point ends in the note, not in a rebuild.
    const auto block = co_await data->rebuild(online(), saleOpen());
    if (alive.expired()) co_return;
    // Only a rebuild that was not blocked is logged, and only when a log was given.
    if (!block && _inputs.log) {
      auto entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("rebuild till data"), true);
      entry.device = QStringLiteral("Data");
      _inputs.log->add(std::move(entry));
    }
    note = block ? rebuildBlockText(*block) : QStringLiteral("Downloading your data again.");
  } catch (...) {
    note = describeError(std::current_exception(), currentStack(), QStringLiteral("rebuild till data"),
                         QStringLiteral("Couldn’t rebuild. Try again."));
  }
  if (alive.expired()) co_return;
  // Lowered after success, a block and an error alike, so the buttons work again; `setNote` then
  // announces it.
  _rebuilding = false;
  setNote(note);
  co_await read();
}
