// What a trainee did, kept in the till's own database: once a second the
// recorder reads what the training queued in the training database's upload
// queue, groups it under the audited till transaction it belongs to and
// writes one "training_records" row per transaction (and per printed X or Z
// report) into the till database. It also keeps the practice numbers in the
// device document "training_numbers", so the next training on this till
// carries on where the last stopped.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"

class LocalStore;
class SeamTimer;
class SyncDatabase;

inline const QString kTrainingNumbersDocument = QStringLiteral("training_numbers");

// One row of the training database's upload queue.
struct QueuedChange {
  qint64 queued = 0;
  // Changes written in one write transaction share it.
  std::optional<qint64> group;
  QString table;
  QString op;
  QString id;
  // The written columns; an empty object when none were given.
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  bool operator==(const QueuedChange&) const = default;
};

// One row of "training_records", before the session id is added.
struct TrainingRecord {
  QString id;
  QString kind;
  std::optional<QString> recordId;
  std::optional<QString> number;
  std::optional<QString> staffId;
  std::optional<QString> approvedBy;
  std::optional<qint64> amountPence;
  std::optional<QString> occurredAt;
  QList<QueuedChange> changes;
  bool operator==(const TrainingRecord&) const = default;
};

// The records the changes of one save make: one per till transaction with
// the changes it claims, in the transactions' order, then one per printed
// report. Changes no transaction claims are not recorded.
QList<TrainingRecord> trainingRecordsOf(const QList<QueuedChange>& changes);
// The queue row (its id, tx_id and data text) as a change; fails with
// std::invalid_argument on data that is not a change.
QueuedChange queuedChangeOf(qint64 id, std::optional<qint64> txId, const QString& data);

// The practice numbers of one till.
struct TrainingNumbers {
  QString tillId;
  qint64 receiptSeq = 0;
  qint64 returnSeq = 0;
  qint64 slipSeq = 0;
  qint64 zNumber = 0;
  qint64 xNumber = 0;
  bool operator==(const TrainingNumbers&) const = default;
};

class TrainingRecorder final : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kPeriod{1000};

  // The databases and the store must outlive the recorder.
  TrainingRecorder(std::shared_ptr<SyncDatabase> trainingDb, std::shared_ptr<SyncDatabase> tillDb, LocalStore& store,
                   QString tillId, QString sessionId, Millis period = kPeriod, QObject* parent = nullptr);
  ~TrainingRecorder() override;

  // Carries the practice numbers on into the training database and starts
  // saving once a period.
  QCoro::Task<> start();
  // One more save after the one running; completes when it has run.
  QCoro::Task<> save();
  // Stops the timer and makes a last save.
  QCoro::Task<> close();

  [[nodiscard]] const QString& sessionId() const { return _sessionId; }

 signals:
  // A save has finished, whether or not it failed.
  void saveFinished();

 private:
  QCoro::Task<> runSaves();
  QCoro::Task<> _save();
  QCoro::Task<> _keep(TrainingRecord record);
  QCoro::Task<> _keepCounts();

  std::shared_ptr<SyncDatabase> _trainingDb;
  std::shared_ptr<SyncDatabase> _tillDb;
  LocalStore& _store;
  QString _tillId;
  QString _sessionId;
  Millis _period;
  SeamTimer* _timer = nullptr;
  // Saves run one after another: each asked for is counted, and run once
  // the ones asked for before it have finished.
  qint64 _asked = 0;
  qint64 _finished = 0;
  bool _saving = false;
  qint64 _lastQueued = 0;
  bool _failing = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
