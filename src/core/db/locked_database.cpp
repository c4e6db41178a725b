// The set-aside note, forgetting the till, and putting a set-aside database back.
#include "core/db/locked_database.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/db/pos_database.h"
#include "core/till/till_store.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/local_store.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kSetAsidePhrase = QStringLiteral("set aside a locked database");

QString notePathOf(const QString& setAsidePath) { return setAsidePath + QStringLiteral(".json"); }
QString replacedPathOf(const QString& databasePath) { return databasePath + QStringLiteral(".replaced"); }

// The path plus "-" and the UTC time as 14 digits, one second later for each
// name that is taken already.
QString timedPathOf(const QString& path, Instant time) {
  while (true) {
    QString digits = isoNow(time);
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const QString timed = path + QLatin1Char('-') + digits.left(14);
    if (!QFileInfo::exists(timed)) return timed;
    time += std::chrono::seconds(1);
  }
}

std::optional<Json> readNoteFile(const QString& notePath) {
  QFile file(notePath);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.readAll();
  Json note = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
  if (note.is_discarded() || !note.is_object()) return std::nullopt;
  return note;
}

// The staff list as the note keeps it. A list kept by an older till may
// still carry PIN hashes beside its people; they never go into the note.
Json withoutPinHashes(Json staffList) {
  const auto people = staffList.find("staff");
  if (people == staffList.end() || !people->is_array()) return staffList;
  for (Json& person : *people) {
    if (!person.is_object()) continue;
    person.erase("pinHash");
    person.erase("loginCodeHash");
  }
  return staffList;
}

std::optional<QString> textOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

}  // namespace

// The note keeps just what forgetting the till takes away.
const QStringList& setAsideDocuments() { return TillStore::tillDocuments(); }

void writeLockedInfo(const QString& setAsidePath, const Json& note) {
  QSaveFile file(notePathOf(setAsidePath));
  const QByteArray text = QByteArray::fromStdString(note.dump());
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    throw std::runtime_error("the note of the set-aside database could not be written: " +
                             file.errorString().toStdString());
  }
}

std::optional<Json> readLockedInfo(const QString& databasePath) {
  const QString locked = lockedPathOf(databasePath);
  // A set-aside file with a time in its name is never put back.
  if (!QFileInfo::exists(locked) || !QFileInfo::exists(notePathOf(locked))) return std::nullopt;
  return readNoteFile(notePathOf(locked));
}

QCoro::Task<std::optional<QString>> lockedDatabaseTill(QString databasePath) {
  try {
    const std::optional<Json> note = readLockedInfo(databasePath);
    if (!note) co_return std::nullopt;
    co_return textOf(*note, "tillId");
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the locked database"));
  }
  co_return std::nullopt;
}

QCoro::Task<> setAsideLockedDatabase(LocalStore& store, QString setAsidePath, TillStore& tillStore) {
  try {
    // A note that was written already (by an earlier try) is whole: the
    // documents it keeps may be gone from the store by now.
    if (!readNoteFile(notePathOf(setAsidePath))) {
      const std::optional<DatabaseOwner> owner = co_await tillStore.databaseOwner();
      const std::optional<TillIdentity> identity = co_await tillStore.readIdentity();
      Json docs = Json::object();
      for (const QString& name : setAsideDocuments()) {
        auto reading = store.readJson(name);
        const std::optional<LocalDocument> document = co_await reading;
        if (!document) continue;
        docs[name.toStdString()] = name == QLatin1String("staff") ? withoutPinHashes(*document) : *document;
      }
      const std::optional<QString> tillId = owner      ? std::optional(owner->tillId)
                                            : identity ? std::optional(identity->tillId)
                                                       : std::nullopt;
      const std::optional<QString> organisationId = owner      ? std::optional(owner->organisationId)
                                                    : identity ? std::optional(identity->organisationId)
                                                               : std::nullopt;
      Json note = Json::object();
      note["tillId"] = tillId ? Json(tillId->toStdString()) : Json(nullptr);
      note["organisationId"] = organisationId ? Json(organisationId->toStdString()) : Json(nullptr);
      note["setAsideAt"] = isoNow().toStdString();
      note["docs"] = std::move(docs);
      writeLockedInfo(setAsidePath, note);
    }
    // Only now that the note is safe may the till forget its set-aside data.
    auto forgettingData = tillStore.forgetTillData();
    co_await forgettingData;
    auto forgettingOwner = tillStore.forgetDatabaseOwner();
    co_await forgettingOwner;
    auto clearing = tillStore.clear();
    co_await clearing;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), kSetAsidePhrase);
    throw;
  }
}

void restoreLocked(const QString& databasePath, const QString& key) {
  const QString locked = lockedPathOf(databasePath);
  if (!databaseOpens(locked, key)) {
    throw StaffMessageException(QStringLiteral("The key doesn’t open the set-aside database"));
  }
  const QString replaced = replacedPathOf(databasePath);
  if (QFileInfo::exists(replaced)) moveDatabaseFiles(replaced, timedPathOf(replaced, clockSeam().pcNow()));
  if (QFileInfo::exists(databasePath)) moveDatabaseFiles(databasePath, replaced);
  moveDatabaseFiles(locked, databasePath);
  QFile::remove(notePathOf(locked));
}

QCoro::Task<bool> recoverLockedDatabase(std::function<QCoro::Task<>()> close, QString key, LocalStore& store,
                                        QString organisationId, QString databasePath, QString tillId,
                                        TillStore& tillStore) {
  const std::optional<Json> note = readLockedInfo(databasePath);
  if (!note || textOf(*note, "tillId") != tillId) co_return false;

  auto closing = close();
  co_await closing;
  // The files move off the UI thread.
  QFuture<std::exception_ptr> moving = QtConcurrent::run([databasePath, key]() -> std::exception_ptr {
    try {
      restoreLocked(databasePath, key);
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  });
  if (const std::exception_ptr failure = co_await moving) std::rethrow_exception(failure);

  auto keeping = keepDatabaseKey(store, key);
  co_await keeping;
  const Json docs = note->contains("docs") ? (*note)["docs"] : Json::object();
  if (docs.is_object()) {
    for (const auto& [name, document] : docs.items()) {
      const QString documentName = QString::fromStdString(name);
      // Only the documents a note is written with go back into the store.
      if (!setAsideDocuments().contains(documentName)) {
        reportError(QStringLiteral("the set-aside note names a document it never keeps: ") + documentName.left(60),
                    std::nullopt, QStringLiteral("restore the set-aside documents"));
        continue;
      }
      if (!document.is_object()) continue;
      auto writing = store.writeJson(documentName, document);
      co_await writing;
    }
  }
  auto owning = tillStore.setDatabaseOwner(organisationId, tillId);
  co_await owning;
  co_return true;
}
