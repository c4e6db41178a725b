// What follows when this PC's key does not open the till database and the
// file was set aside: a note beside it saying whose till it was, with the
// till's device documents; forgetting this PC's till so it is set up again;
// and, when the same till is set up again and the cloud gives back its key,
// putting the set-aside database back with that key and its documents.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

class LocalStore;
class TillStore;

// The device documents a note keeps. The staff list goes in without PIN
// hashes: those live in the protected store and are fetched again.
const QStringList& setAsideDocuments();

// Writes the note beside the set-aside file, then forgets this PC's till. A
// failure is reported and passed on, with the till not yet forgotten, so the
// step can be tried again; a note already written for the file is kept.
QCoro::Task<> setAsideLockedDatabase(LocalStore& store, QString setAsidePath, TillStore& tillStore);

// Writes the note as JSON to the set-aside path plus ".json" (through a
// temporary file, so a note is whole or absent). Throws when it cannot.
void writeLockedInfo(const QString& setAsidePath, const nlohmann::ordered_json& note);
// The note beside the ".locked" file of `databasePath`, when both exist and
// the note is a JSON object; otherwise none.
std::optional<nlohmann::ordered_json> readLockedInfo(const QString& databasePath);
// The till the set-aside database belonged to, or none. Never throws.
QCoro::Task<std::optional<QString>> lockedDatabaseTill(QString databasePath);

// Puts the ".locked" file back as the database. Fails with "The key doesn’t
// open the set-aside database", moving nothing, when the key does not open
// it. The database in place is kept as ".replaced"; an earlier ".replaced"
// file is moved aside under a name with the time, never deleted, since it may
// hold writes that were never sent.
void restoreLocked(const QString& databasePath, const QString& key);

// True when the set-aside database of `tillId` is back in place with `key`
// as this PC's key. `close` stops everything that uses the database and
// closes it; it runs only when there is a note for this till.
QCoro::Task<bool> recoverLockedDatabase(std::function<QCoro::Task<>()> close, QString key, LocalStore& store,
                                        QString organisationId, QString databasePath, QString tillId,
                                        TillStore& tillStore);
