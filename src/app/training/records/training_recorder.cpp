/*
 * Copies what a training queued in its own database into the till's database and carries the
 * counters from one training to the next. `start` puts the counters in and starts the timer; timer
 * ticks, `save` and `close` all go through one loop, so two saves never overlap. A save reads the
 * queue rows above the last id it finished with, groups them into records, inserts those not yet
 * there and then stores the counters. The recorder may be destroyed while a coroutine waits, so
 * the waiting ones share the `_alive` flag and check it before going on.
 */
#include "app/training/records/training_recorder.h"

#include <QSet>

#include <algorithm>

#include <stdexcept>

#include <qcoro/qcorosignal.h>

#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/storage/local_store.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kTillTransactions = QStringLiteral("till_transactions");
const QString kShiftReports = QStringLiteral("shift_reports");

std::optional<QString> textOf(const Json& data, const char* key) {
  const auto found = data.find(key);
  if (found == data.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

// Accepts an integer, a fraction, which is cut towards zero (12.7 gives 12), or text such as
// "1250". Text such as "12.5", a null or a missing key gives none.
std::optional<qint64> wholeOf(const Json& data, const char* key) {
  const auto found = data.find(key);
  if (found == data.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<qint64>();
  if (found->is_number()) return static_cast<qint64>(found->get<double>());
  if (found->is_string()) {
    bool ok = false;
    const qint64 value = QString::fromStdString(found->get<std::string>()).toLongLong(&ok);
    if (ok) return value;
  }
  return std::nullopt;
}

// The record's number: its own row's, when that holds one; else the first of
// any change it claims.
std::optional<QString> numberOf(const QList<QueuedChange>& changes, const std::optional<QString>& recordId) {
  static const char* const keys[] = {"receipt_number", "return_number", "slip_number", "report_number"};
  std::optional<QString> number;
  bool fromOwnRow = false;
  for (const QueuedChange& change : changes) {
    const bool ownRow = recordId && change.id == *recordId;
    for (const char* key : keys) {
      const std::optional<QString> found = textOf(change.data, key);
      if (!found) continue;
      // Within one row the earlier key in `keys` wins. With "A7" from another row and then "A8"
      // from the record's own row the result is "A8", and nothing later replaces it.
      if (!number || (ownRow && !fromOwnRow)) {
        number = found;
        fromOwnRow = ownRow;
      }
    }
  }
  return number;
}

Json detailsOf(const QList<QueuedChange>& changes) {
  Json list = Json::array();
  for (const QueuedChange& change : changes) {
    list.push_back(Json{{"table", change.table.toStdString()},
                        {"op", change.op.toStdString()},
                        {"id", change.id.toStdString()},
                        {"data", change.data}});
  }
  return list;
}

QVariant orNull(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }
QVariant orNull(const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); }

// A counter that is missing or unreadable counts as 0, so one bad entry does not stop the others
// from being carried on.
qint64 counterOf(const Json& document, const char* key) { return wholeOf(document, key).value_or(0); }

}  // namespace

QueuedChange queuedChangeOf(qint64 id, std::optional<qint64> txId, const QString& data) {
  // With exceptions turned off, broken text parses to a discarded value, which is no object
  // either, so it fails the test below just as an array would.
  Json json = Json::parse(data.toStdString(), nullptr, false);
  if (!json.is_object()) throw std::invalid_argument("a queued change that is not an object");
  QueuedChange change;
  change.queued = id;
  change.group = txId;
  change.table = textOf(json, "type").value_or(QString());
  change.op = textOf(json, "op").value_or(QString());
  change.id = textOf(json, "id").value_or(QString());
  if (change.table.isEmpty() || change.op.isEmpty()) throw std::invalid_argument("a queued change without its table");
  if (const auto written = json.find("data"); written != json.end() && written->is_object()) change.data = *written;
  return change;
}

QList<TrainingRecord> trainingRecordsOf(const QList<QueuedChange>& changes) {
  // These point into `changes`, which must stay untouched until the records have copied what they
  // need. Position t means the same transaction here and in `claimed`.
  QList<const QueuedChange*> transactions;
  for (const QueuedChange& change : changes) {
    if (change.table == kTillTransactions) transactions.push_back(&change);
  }
  // Each other change goes to one transaction at most: first by the row the
  // transaction audits, then by the write transaction it was written in.
  QList<QList<const QueuedChange*>> claimed(transactions.size());
  QSet<qint64> taken;
  // Transactions and reports are never claimed, since they make records of their own; `taken`
  // holds the queue ids already given away.
  const auto claimable = [&taken](const QueuedChange& change) {
    return change.table != kTillTransactions && change.table != kShiftReports && !taken.contains(change.queued);
  };
  // This pass covers all transactions before any group is looked at, so no transaction can take by
  // group a row that another one audits.
  for (qsizetype t = 0; t < transactions.size(); ++t) {
    const std::optional<QString> recordId = textOf(transactions[t]->data, "record_id");
    if (!recordId) continue;
    for (const QueuedChange& change : changes) {
      if (claimable(change) && change.id == *recordId) {
        claimed[t].push_back(&change);
        taken.insert(change.queued);
      }
    }
  }
  // Say transactions A and B share group 5 and audit rows r1 and r2, and a third row L is in group
  // 5 too. The first pass gave r1 to A and r2 to B; here A, being earlier, takes L and B finds
  // nothing left.
  for (qsizetype t = 0; t < transactions.size(); ++t) {
    const std::optional<qint64> group = transactions[t]->group;
    if (!group) continue;
    for (const QueuedChange& change : changes) {
      // A change without a group never matches, because `group` is known to hold a value here.
      if (claimable(change) && change.group == group) {
        claimed[t].push_back(&change);
        taken.insert(change.queued);
      }
    }
  }

  QList<TrainingRecord> records;
  for (qsizetype t = 0; t < transactions.size(); ++t) {
    const QueuedChange& audit = *transactions[t];
    // The two passes may have added changes out of order. Sorting by queue id restores it, and
    // `numberOf` depends on it when it takes the first number found.
    std::sort(claimed[t].begin(), claimed[t].end(),
              [](const QueuedChange* a, const QueuedChange* b) { return a->queued < b->queued; });
    TrainingRecord record;
    // The transaction's own id becomes the record's id, by which `_keep` recognises a record it
    // has already written.
    record.id = audit.id;
    record.kind = textOf(audit.data, "kind").value_or(QString());
    record.recordId = textOf(audit.data, "record_id");
    record.staffId = textOf(audit.data, "staff_id");
    record.approvedBy = textOf(audit.data, "approved_by");
    record.amountPence = wholeOf(audit.data, "amount_pence");
    record.occurredAt = textOf(audit.data, "occurred_at");
    for (const QueuedChange* change : claimed[t]) record.changes.push_back(*change);
    record.number = numberOf(record.changes, record.recordId);
    records.push_back(std::move(record));
  }
  for (const QueuedChange& change : changes) {
    // Other operations on a report make no record, so a later update of the same report adds
    // nothing.
    if (change.table != kShiftReports || change.op != QStringLiteral("PUT")) continue;
    TrainingRecord record;
    record.id = change.id;
    // A kind of "x" gives "x_slip".
    record.kind = textOf(change.data, "kind").value_or(QString()) + QStringLiteral("_slip");
    record.recordId = textOf(change.data, "shift_id");
    record.staffId = textOf(change.data, "printed_by");
    record.amountPence = wholeOf(change.data, "takings_pence");
    record.occurredAt = textOf(change.data, "printed_at");
    record.changes.push_back(change);
    // The record id is the shift's here, not the report's, but the report is the only change in
    // the list, so its number is found all the same.
    record.number = numberOf(record.changes, record.recordId);
    records.push_back(std::move(record));
  }
  return records;
}

TrainingRecorder::TrainingRecorder(std::shared_ptr<SyncDatabase> trainingDb, std::shared_ptr<SyncDatabase> tillDb,
                                   LocalStore& store, QString tillId, QString sessionId, Millis period, QObject* parent)
    : QObject(parent),
      _trainingDb(std::move(trainingDb)),
      _tillDb(std::move(tillDb)),
      _store(store),
      _tillId(std::move(tillId)),
      _sessionId(std::move(sessionId)),
      _period(period) {}

// The flag goes down before the signal, so a `save` woken by it sees the recorder is going and
// returns without touching a member.
TrainingRecorder::~TrainingRecorder() {
  *_alive = false;
  // Whoever still waits for a save stops waiting.
  emit saveFinished();
}

QCoro::Task<> TrainingRecorder::start() {
  // This copy keeps the flag itself alive after the recorder is gone, so it can be read after a
  // wait when the members no longer can.
  const std::shared_ptr<bool> alive = _alive;
  try {
    const std::optional<LocalDocument> numbers = co_await _store.readJson(kTrainingNumbersDocument);
    if (!*alive) co_return;
    // Numbers kept for another till (the PC was set up again) are not carried.
    if (numbers && textOf(*numbers, "tillId") == _tillId) {
      QVariantList params{_tillId,
                          counterOf(*numbers, "receipt_seq"),
                          counterOf(*numbers, "return_seq"),
                          counterOf(*numbers, "slip_seq"),
                          counterOf(*numbers, "z_number"),
                          counterOf(*numbers, "x_number")};
      co_await _trainingDb->execute(
          QStringLiteral("INSERT INTO till_counter (id, receipt_seq, return_seq, slip_seq, z_number, x_number) "
                         "VALUES (?, ?, ?, ?, ?, ?)"),
          std::move(params));
    }
  } catch (...) {
    // A failure is only reported: the timer below still starts, so the training is recorded even
    // when its numbers could not be carried on.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("carry the practice numbers on"));
  }
  if (!*alive) co_return;
  // Created only after the stored numbers have been dealt with, so no timed save can overwrite
  // their document before it is read.
  _timer = new SeamTimer(this);
  _timer->setInterval(_period);
  connect(_timer, &SeamTimer::timeout, this, [this] { QCoro::connect(save(), this, [] {}); });
  _timer->start();
}

QCoro::Task<> TrainingRecorder::save() {
  // The ticket is the count of saves that must have finished. If save 3 is running when ticket 4
  // is taken, the loop runs once more after it, so changes queued before this call are read by a
  // save that starts after them.
  const qint64 ticket = ++_asked;
  const std::shared_ptr<bool> alive = _alive;
  if (!_saving) QCoro::connect(runSaves(), this, [] {});
  while (*alive && _finished < ticket) co_await qCoro(this, &TrainingRecorder::saveFinished);
}

QCoro::Task<> TrainingRecorder::close() {
  // The timer is null before `start` and after an earlier close; the last save is still made then.
  // A failure in that save is reported by `_save` and does not reach the caller.
  if (_timer) {
    _timer->stop();
    _timer->deleteLater();
    _timer = nullptr;
  }
  co_await save();
}

QCoro::Task<> TrainingRecorder::runSaves() {
  const std::shared_ptr<bool> alive = _alive;
  // Raised before the first wait, so a `save` called meanwhile only adds to `_asked` instead of
  // starting a second loop.
  _saving = true;
  while (*alive && _finished < _asked) {
    co_await _save();
    if (!*alive) co_return;
    // A failed save counts too, since `_save` catches its own errors; otherwise those waiting for
    // it would never be released.
    ++_finished;
    emit saveFinished();
  }
  _saving = false;
}

QCoro::Task<> TrainingRecorder::_save() {
  const std::shared_ptr<bool> alive = _alive;
  try {
    QVariantList params{_lastQueued};
    const SqlRows rows = co_await _trainingDb->getAll(
        QStringLiteral("SELECT id, tx_id, data FROM ps_crud WHERE id > ? ORDER BY id"), std::move(params));
    // Without new rows the save ends here, so the counters are written only when something was
    // queued.
    if (!*alive || rows.empty()) co_return;
    QList<QueuedChange> changes;
    for (const SqlRow& row : rows) {
      const QVariant group = row.at(1);
      changes.push_back(queuedChangeOf(row.at(0).toLongLong(),
                                       group.isNull() ? std::nullopt : std::optional<qint64>(group.toLongLong()),
                                       row.at(2).toString()));
    }
    for (TrainingRecord& record : trainingRecordsOf(changes)) {
      co_await _keep(std::move(record));
      if (!*alive) co_return;
    }
    // Moved on only once every record is in. If rows 41 to 45 are read and the second record
    // fails, this stays at 40, the next save reads them all again and `_keep` skips the first
    // record.
    _lastQueued = changes.constLast().queued;
    _failing = false;
    // Comes after `_lastQueued` has moved, so a failure here does not make the records be read
    // again.
    co_await _keepCounts();
  } catch (...) {
    if (!*alive) co_return;
    // While saves keep failing at the records only the first failure is reported, not one per
    // period; the flag drops once a save has kept all its records.
    if (!_failing) reportError(std::current_exception(), std::nullopt, QStringLiteral("save the training records"));
    _failing = true;
  }
}

QCoro::Task<> TrainingRecorder::_keep(TrainingRecord record) {
  QVariantList lookup{record.id};
  const std::optional<SqlRow> existing =
      co_await _tillDb->getOptional(QStringLiteral("SELECT id FROM training_records WHERE id = ?"), std::move(lookup));
  // The row may stem from an earlier save that failed further on; it is left as it is.
  if (existing) co_return;
  QVariantList params{record.id,
                      1,
                      _sessionId,
                      record.kind,
                      orNull(record.recordId),
                      orNull(record.number),
                      orNull(record.staffId),
                      orNull(record.approvedBy),
                      orNull(record.amountPence),
                      orNull(record.occurredAt),
                      QString::fromStdString(detailsOf(record.changes).dump())};
  co_await _tillDb->execute(
      QStringLiteral("INSERT INTO training_records (id, training_mode, session_id, kind, record_id, number, staff_id, "
                     "approved_by, amount_pence, occurred_at, details) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      std::move(params));
}

QCoro::Task<> TrainingRecorder::_keepCounts() {
  QVariantList params{_tillId};
  const std::optional<SqlRow> row = co_await _trainingDb->getOptional(
      QStringLiteral("SELECT receipt_seq, return_seq, slip_seq, z_number, x_number FROM till_counter WHERE id = ?"),
      std::move(params));
  // Without a counter row for this till the stored document stays as it was, rather than being
  // reset to zeros.
  if (!row) co_return;
  // The keys and the till id must match what `start` looks for, or the next training would not
  // pick these numbers up.
  LocalDocument document{{"tillId", _tillId.toStdString()},
                         {"receipt_seq", row->integer(u"receipt_seq").value_or(0)},
                         {"return_seq", row->integer(u"return_seq").value_or(0)},
                         {"slip_seq", row->integer(u"slip_seq").value_or(0)},
                         {"z_number", row->integer(u"z_number").value_or(0)},
                         {"x_number", row->integer(u"x_number").value_or(0)}};
  co_await _store.writeJson(kTrainingNumbersDocument, std::move(document));
}
