// Opening the till database file: key, repair, in-place encryption, setting
// aside, and the sync client's logger.
#include "core/db/pos_database.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <qcoro/qcorofuture.h>

#include "core/db/client_schema.h"
#include "core/db/connector/sync_log.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/platform/app_folders.h"
#include "keelson/platform/clock.h"
#include "keelson/storage/local_store.h"

namespace {

namespace fs = std::filesystem;

// Makes sure that "pos.db" opens with this PC's key, then opens the sync database over it.
// openPosDatabase fetches or makes the key and has a worker thread run prepareDatabaseFile, which
// first finishes an encryption that a crash cut short and then decides by trial: no file, opens
// with the key, opens without one, or opens with neither. An unencrypted file is replaced by a
// checked encrypted copy; one that opens neither way is renamed, not deleted. The file names alone
// carry the progress from one start to the next, so the order of the renames matters.
const std::array<QString, 3> kSideSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
// The encrypted copy while it is built and checked; ".plain-old" is the unencrypted original once
// it has made room for that copy.
const QString kEncSuffix = QStringLiteral(".enc");
const QString kPlainOldSuffix = QStringLiteral(".plain-old");
const QString kNotEncryptedYet = QStringLiteral("not encrypted yet");

// Goes through UTF-16, so that letters outside the system's code page survive in a Windows path.
fs::path pathOf(const QString& path) { return fs::path(path.toStdU16String()); }

bool exists(const QString& path) { return QFileInfo::exists(path); }

// Removes one file; a missing one is fine, any other failure throws.
void removeFile(const QString& path) {
  std::error_code error;
  fs::remove(pathOf(path), error);
  if (error) throw fs::filesystem_error("delete " + path.toStdString(), error);
}

// Moves a database file and each side file that exists.
void renameDatabase(const QString& from, const QString& to) {
  // SQLite finds the side files by name, and "-wal" can hold committed rows that the main file
  // lacks, so they must follow it. A rename replaces a file that already has the target name, so
  // callers have to pick the name with care.
  fs::rename(pathOf(from), pathOf(to));
  for (const QString& suffix : kSideSuffixes) {
    if (exists(from + suffix)) fs::rename(pathOf(from + suffix), pathOf(to + suffix));
  }
}

// Whether the file opens with the key (or, without one, as an unencrypted
// database). Only errors of the database library count as "no".
bool opens(const QString& path, const std::optional<QString>& key) {
  try {
    SqlConnection connection(path, false);
    applyCipher(connection, std::nullopt);
    if (key) connection.exec(QStringLiteral("PRAGMA key = ") + sqlQuote(sqlcipherRawKey(*key)));
    // Reading the header reads (and so decrypts and checks) the first page
    // without loading the schema, whose many views and triggers take a
    // while to parse; the sync client's own connections load it anyway.
    connection.query(QStringLiteral("PRAGMA user_version"));
    return true;
  } catch (const SqliteError&) {
    return false;
  }
}

// Row counts of the database's own tables by name, which encryptPlain compares before and after;
// SQLite's internal tables are left out.
std::map<QString, qint64> counts(SqlConnection& connection) {
  std::map<QString, qint64> result;
  const SqlRows tables = connection.query(
      QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
  for (const SqlRow& table : tables) {
    const QString name = table.text(u"name").value_or(QString());
    const SqlRow row =
        connection.query(QStringLiteral("SELECT count(*) AS n FROM main.") + sqlIdentifier(name)).front();
    result[name] = row.integer(u"n").value_or(0);
  }
  return result;
}

// Leaves exactly one whole database as "pos.db" after a crash during the
// in-place encryption.
void finishInterruptedMove(const QString& path) {
  const QString enc = path + kEncSuffix;
  const QString plainOld = path + kPlainOldSuffix;
  if (exists(path)) {
    // With "pos.db" in place the crash came before the first rename or after the second. In the
    // first case the copy may be half made, in the second the old original is no longer needed.
    if (exists(enc)) deleteDatabaseFiles(enc);
    if (exists(plainOld)) deleteDatabaseFiles(plainOld);
  } else if (exists(enc) && exists(plainOld)) {
    // The crash came between the two renames. These start only after the copy's counts matched, so
    // the copy can take its place.
    renameDatabase(enc, path);
    deleteDatabaseFiles(plainOld);
  } else if (exists(plainOld)) {
    // Without a copy the original is the only whole database left, so it gets its name back.
    renameDatabase(plainOld, path);
  }
}

// Encrypts a copy, compares its row counts with the original's and only then swaps the two.
// Returns the number of rows in all tables. Until the renames the original keeps its name, so a
// failure before them leaves the till its old database.
qint64 encryptPlain(const QString& path, const QString& key) {
  const QString enc = path + kEncSuffix;
  const QString plainOld = path + kPlainOldSuffix;
  const QString quotedKey = sqlQuote(sqlcipherRawKey(key));
  // copy_file fails when its target exists, so a leftover copy has to go first.
  deleteDatabaseFiles(enc);

  std::map<QString, qint64> before;
  {
    SqlConnection plain = openWithSqlCipher(path);
    // Brings the rows still in the write-ahead log into the main file, the only one copied below.
    // The block closes the connection before the copying starts.
    plain.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    before = counts(plain);
  }

  fs::copy_file(pathOf(path), pathOf(enc));
  try {
    {
      SqlConnection copy = openWithSqlCipher(enc);
      // Takes the copy out of write-ahead logging, so that it is a single file once closed.
      copy.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
      copy.exec(QStringLiteral("PRAGMA rekey = ") + quotedKey);
    }
    // A fresh connection with the key proves that the file on disk can be read with it. It closes
    // at the end of the try block, before the renames, since Windows does not rename a file that
    // SQLite holds open.
    SqlConnection copy = openWithSqlCipher(enc);
    copy.exec(QStringLiteral("PRAGMA key = ") + quotedKey);
    const std::map<QString, qint64> after = counts(copy);
    for (const auto& [table, count] : before) {
      const auto found = after.find(table);
      // A table missing from the copy counts as 0 rows, so it stops the move when the original had
      // rows in it.
      const qint64 copied = found == after.end() ? 0 : found->second;
      if (copied != count) {
        throw std::runtime_error(
            QStringLiteral("Encrypted copy of %1 has %2 rows, not %3").arg(table).arg(copied).arg(count).toStdString());
      }
    }
  } catch (...) {
    deleteDatabaseFiles(enc);
    throw;
  }

  // At each point between these steps a whole database lies under a name that
  // finishInterruptedMove knows; the unencrypted one is deleted last.
  renameDatabase(path, plainOld);
  renameDatabase(enc, path);
  deleteDatabaseFiles(plainOld);

  qint64 total = 0;
  for (const auto& [table, count] : before) total += count;
  return total;
}

// The first file set aside gets the plain ".locked" name, the one a later recovery looks for; when
// that is taken, the new file gets a name with the time and the earlier one stays as it is.
QString setAside(const QString& path, Instant now) {
  QString target = lockedPathOf(path);
  if (exists(target)) {
    QString digits = isoNow(now);
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // For 5 March 2024, 10:20:30 UTC this adds "-20240305102030"; cutting at 14 digits drops
    // fractions of a second.
    target += QLatin1Char('-') + digits.left(14);
  }
  renameDatabase(path, target);
  return target;
}

// What the worker found: the prepared file, or the failure and whether
// "pos.db" is an unencrypted database that can be used as it is.
struct Prepared {
  // Either `file` or `failure` is set, never both; `plainInPlace` has a meaning only beside a
  // failure.
  std::optional<DbFileResult> file;
  std::exception_ptr failure;
  ErrorStack stack;
  bool plainInPlace = false;
};

}  // namespace

QString toString(DbFileState state) {
  switch (state) {
    case DbFileState::ready:
      return QStringLiteral("ready");
    case DbFileState::created:
      return QStringLiteral("created");
    case DbFileState::encrypted:
      return QStringLiteral("encrypted");
    case DbFileState::locked:
      return QStringLiteral("locked");
  }
  return QString();
}

// Reads back what toString writes and throws for any other text. A new state must be added to this
// list as well.
DbFileState dbFileStateFromString(const QString& text) {
  for (DbFileState state : {DbFileState::ready, DbFileState::created, DbFileState::encrypted, DbFileState::locked}) {
    if (toString(state) == text) return state;
  }
  throw std::invalid_argument("not a database file state: " + text.toStdString());
}

QString deviceLogText(const DbFileResult& file) {
  // Must come before the switch: the unencrypted fallback has the state `ready` and would
  // otherwise be logged as encrypted.
  if (!file.encrypted) return kNotEncryptedYet;
  switch (file.state) {
    case DbFileState::ready:
      return QStringLiteral("opened, encrypted");
    case DbFileState::created:
      return QStringLiteral("new, encrypted");
    case DbFileState::encrypted:
      return QStringLiteral("moved into an encrypted database");
    case DbFileState::locked:
      return QStringLiteral("this PC’s key doesn’t open it: set aside, set the PC up again");
  }
  return QString();
}

QString snapshotText(const DbFileResult& file) {
  if (!file.encrypted) return kNotEncryptedYet;
  switch (file.state) {
    case DbFileState::ready:
    case DbFileState::encrypted:
      return QStringLiteral("encrypted");
    case DbFileState::created:
      return QStringLiteral("encrypted, new");
    case DbFileState::locked:
      return QStringLiteral("set aside, set up again");
  }
  return QString();
}

QString posDatabasePath() { return QDir(appSupportDir()).filePath(QStringLiteral("pos.db")); }

QString trainingDatabasePath() {
  return QFileInfo(posDatabasePath()).dir().filePath(QStringLiteral("pos-training.db"));
}

// 32 bytes from the system's random source become 64 lowercase hex digits, the form isDatabaseKey
// asks for. The length must stay a multiple of 4, because the buffer is filled in 32-bit steps.
QString newDatabaseKey() {
  QByteArray bytes(32, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                       reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
  return QString::fromLatin1(bytes.toHex());
}

bool isDatabaseKey(const QString& text) {
  static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
  return hex64.match(text).hasMatch();
}

QString sqlcipherRawKey(const QString& key) { return QStringLiteral("x'") + key + QLatin1Char('\''); }

QCoro::Task<PosDatabaseKey> posDatabaseKey(LocalStore& store) {
  const std::optional<QString> stored = co_await store.readSecret(kPosDbKeySecret);
  // A stored text of the wrong form counts as no key: a new one replaces it, and a database
  // encrypted under another key is then set aside.
  if (stored && isDatabaseKey(*stored)) co_return PosDatabaseKey{*stored, false};
  const QString key = newDatabaseKey();
  // Stored before it is returned, so no database is encrypted with a key that was not kept.
  co_await store.writeSecret(kPosDbKeySecret, key);
  co_return PosDatabaseKey{key, true};
}

QCoro::Task<void> keepDatabaseKey(LocalStore& store, QString key) {
  // posDatabaseKey would replace a malformed key at the next start, so it is refused here.
  if (!isDatabaseKey(key)) throw std::invalid_argument("Not a database key");
  co_await store.writeSecret(kPosDbKeySecret, key);
}

SqlConnection openWithSqlCipher(const QString& path) {
  SqlConnection connection(path);
  applyCipher(connection, std::nullopt);
  return connection;
}

DbFileResult prepareDatabaseFile(const QString& path, const QString& key) {
  // Has to run first: after a crash between the renames "pos.db" is missing, and the check below
  // would take the till for a new one.
  finishInterruptedMove(path);
  DbFileResult result;
  if (!exists(path)) {
    // Nothing is created yet; the file comes into being when the sync database is opened.
    result.state = DbFileState::created;
  } else if (opens(path, key)) {
    result.state = DbFileState::ready;
  } else if (opens(path, std::nullopt)) {
    const qint64 moved = encryptPlain(path, key);
    result.state = DbFileState::encrypted;
    result.note = QString::number(moved) + QStringLiteral(" rows moved");
  } else {
    result.state = DbFileState::locked;
    // Leaves the path free, so the sync database then starts an empty file there with the current
    // key.
    result.lockedPath = setAside(path, clockSeam().pcNow());
  }
  return result;
}

QCoro::Task<PosDatabase> openPosDatabase(LocalStore& store) {
  const QString path = posDatabasePath();
  const PosDatabaseKey key = co_await posDatabaseKey(store);

  // The worker gets its own copies of the path and key. Copying and rekeying a large database
  // takes time, and the awaiting thread stays free meanwhile.
  QFuture<Prepared> preparing = QtConcurrent::run([path, hex = key.hex] {
    Prepared prepared;
    try {
      prepared.file = prepareDatabaseFile(path, hex);
    } catch (...) {
      // Kept rather than thrown, so that the answer about the unencrypted file travels back with
      // it.
      prepared.failure = std::current_exception();
      prepared.stack = currentStack();
      // Only an existing unencrypted "pos.db" may be used as it is. Opening a
      // missing one would make a new empty file beside the copies of an
      // interrupted move, and the next start's repair would then throw the
      // whole copies away.
      try {
        prepared.plainInPlace = exists(path) && opens(path, std::nullopt);
      } catch (...) {
        prepared.plainInPlace = false;
      }
    }
    return prepared;
  });
  Prepared prepared = co_await preparing;

  DbFileResult file;
  std::optional<QString> rawKey = sqlcipherRawKey(key.hex);
  if (prepared.file) {
    file = *prepared.file;
  } else {
    reportError(prepared.failure, prepared.stack, QStringLiteral("encrypt the till database"));
    if (!prepared.plainInPlace) std::rethrow_exception(prepared.failure);
    // The till works on with its unencrypted database, so the raw key is dropped too, as the file
    // would not open with it. The next start finds the file still unencrypted and tries again.
    file = DbFileResult{DbFileState::ready, std::nullopt, kNotEncryptedYet, false};
    rawKey.reset();
  }

  SyncOpenOptions options{path, rawKey, clientSchema(), powerSyncLogger()};
  std::shared_ptr<SyncDatabase> db = co_await SyncDatabase::open(std::move(options));
  co_return PosDatabase{std::move(db), file, key.made, path};
}

// The side files go as well, since SQLite would look at a leftover "-wal" or "-journal" when a new
// database takes the same name.
void deleteDatabaseFiles(const QString& path) {
  removeFile(path);
  for (const QString& suffix : kSideSuffixes) removeFile(path + suffix);
}

void moveDatabaseFiles(const QString& from, const QString& to) { renameDatabase(from, to); }

bool databaseOpens(const QString& path, const std::optional<QString>& key) { return opens(path, key); }

QString lockedPathOf(const QString& path) { return path + QStringLiteral(".locked"); }

SyncLogger powerSyncLogger() {
  return [](const SyncLogRecord& record) {
    if (record.level < SyncLogRecord::kWarning) return;
    // logSyncError is given an exception, so a record without one has its message wrapped in a
    // StateError. Only a record with its own error passes the message as detail, which keeps it
    // from being logged twice.
    const std::exception_ptr error =
        record.error ? record.error : std::make_exception_ptr(StateError(record.message.toStdString()));
    const std::optional<QString> detail = record.error ? std::optional<QString>(record.message) : std::nullopt;
    logSyncError(QStringLiteral("powersync"), error, std::nullopt, detail, record.message.left(60));
  };
}

// SQLite has no boolean type, so flags arrive as numbers. Only 1 (or 1.0) is true: NULL, 0, 2 and
// the text "1" all give false.
bool sqlBool(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return false;
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return value.toLongLong() == 1;
    case QMetaType::Double:
    case QMetaType::Float:
      return value.toDouble() == 1.0;
    default:
      return false;
  }
}
