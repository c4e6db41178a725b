// The practice database a training writes to: "pos-training.db" beside the
// till database, with the till database's schema and key, never connected to
// the sync service, made afresh for each training and deleted after it. The
// shop's rows are copied into it at the start of a training by the database
// engine, from the till database's file into the sync client's storage
// tables, so that its upload queue holds only what the training writes.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

class LocalStore;
class SyncClient;
class SyncDatabase;

class TrainingFileUse;

// The open training database with the sync client it was cleared through.
struct TrainingDatabase {
  std::shared_ptr<SyncDatabase> db;
  std::shared_ptr<SyncClient> client;
  // Holds the training file for this database from its opening until its
  // files are deleted; no other training database is opened meanwhile.
  std::shared_ptr<TrainingFileUse> use;
};

// The shop's tables copied into the training database, in the order copied.
// Every other table starts empty in training.
const QStringList& trainingShopTables();
// What a copy moved.
struct TrainingCopyFigures {
  int tables = 0;
  qint64 rows = 0;
};

// How long a new training database waits for the last one to be closed
// and deleted before its opening fails.
inline constexpr Millis kTrainingFileWait{10'000};

// Deletes any file left at the training path, then opens a new training
// database with this PC's database key and clears it of any sync state. A
// file that cannot be deleted fails the opening: a training never runs over
// an old one. While the last training database is still open or closing
// (its last records still being saved) it waits for it, at most
// `kTrainingFileWait`, and then fails: its files are never deleted under it,
// and its close, which removes the files at the one training path, never
// takes the new database's with it.
QCoro::Task<TrainingDatabase> openTrainingDatabase(LocalStore& store);
// Copies the shop's tables from the till database into the training
// database, one statement a table in one transaction on the training
// database's worker; a failure leaves the copy undone and fails with it.
QCoro::Task<TrainingCopyFigures> copyShopForTraining(SyncDatabase& till, SyncDatabase& training);
// Clears and closes the training database (its log left as it is, not
// copied back into the file), then deletes its files in any case. Failures
// are only reported ("close the training database", "delete the training
// database"): a file left behind goes at the next start.
QCoro::Task<> closeTrainingDatabase(TrainingDatabase database);
// Deletes the training database file and its side files; a failure is
// reported as "delete the training database" and answers false.
bool removeTrainingDatabase();
