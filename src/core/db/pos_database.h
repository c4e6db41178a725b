// The till database file "pos.db": its key (made on this PC and kept in the
// protected secret store), the repair of an encryption that a crash
// interrupted, the in-place encryption of an older unencrypted file, setting
// aside a file this PC's key does not open, and handing the file to the sync
// client with the client schema.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_database.h"
#include "core/db/sync/sync_logger.h"

class LocalStore;

// How the file was found at opening.
enum class DbFileState { ready, created, encrypted, locked };

QString toString(DbFileState state);
DbFileState dbFileStateFromString(const QString& text);

struct DbFileResult {
  DbFileState state = DbFileState::ready;
  // The set-aside file, for `locked`.
  std::optional<QString> lockedPath;
  // For `encrypted` the rows moved; "not encrypted yet" when the encryption
  // failed and the unencrypted file was opened as it is.
  std::optional<QString> note;
  // False only in that last case: the file in use is not encrypted.
  bool encrypted = true;
  bool operator==(const DbFileResult&) const = default;
};

// The state's text for start-up's device-log entry and for the support
// snapshot. A file opened unencrypted reads "not encrypted yet" in both,
// never as encrypted.
QString deviceLogText(const DbFileResult& file);
QString snapshotText(const DbFileResult& file);

struct PosDatabaseKey {
  QString hex;
  bool made = false;
};

struct PosDatabase {
  std::shared_ptr<SyncDatabase> db;
  DbFileResult file;
  bool keyMade = false;
  QString path;
};

inline const QString kPosDbKeySecret = QStringLiteral("pos_db_key");

// "pos.db" in the application-support folder (made when missing).
QString posDatabasePath();
// "pos-training.db" beside it.
QString trainingDatabasePath();

// This PC's key: the stored one, or a new one stored now (`made`). A stored
// value that is not a key is replaced.
QCoro::Task<PosDatabaseKey> posDatabaseKey(LocalStore& store);
// 64 lower-case hex digits from 32 bytes of the secure random generator.
QString newDatabaseKey();
bool isDatabaseKey(const QString& text);
// The key as the cipher's raw-key literal x'…'.
QString sqlcipherRawKey(const QString& key);
// Stores `key` as this PC's key; fails with std::invalid_argument "Not a
// database key" (storing nothing) for any other text.
QCoro::Task<void> keepDatabaseKey(LocalStore& store, QString key);

// A short-lived connection with the cipher settings applied and no key yet.
SqlConnection openWithSqlCipher(const QString& path);

// Readies the file for the sync client (blocking file work; run it off the UI
// thread). Fails when a file cannot be moved or deleted, when an encrypted
// copy does not hold every row, or on an unexpected error of a check.
DbFileResult prepareDatabaseFile(const QString& path, const QString& key);

// Opens the till database once per process. When readying the file fails, an
// existing unencrypted "pos.db" is opened without a key ("not encrypted yet");
// in every other case the error reaches the caller and every file stays where
// it is.
QCoro::Task<PosDatabase> openPosDatabase(LocalStore& store);

// Deletes a database file with its "-wal", "-shm" and "-journal" side files.
void deleteDatabaseFiles(const QString& path);
// Moves a database file and each of its side files that exists.
void moveDatabaseFiles(const QString& from, const QString& to);
// Whether the file opens with the key (or, without one, as an unencrypted
// database); only errors of the database library count as no.
bool databaseOpens(const QString& path, const std::optional<QString>& key);
QString lockedPathOf(const QString& path);

// The logger given to the sync client of the till and the training database:
// its warnings and worse go to the sync log under "powersync".
SyncLogger powerSyncLogger();

// True for a stored 1 or true.
bool sqlBool(const QVariant& value);
