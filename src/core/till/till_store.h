// The one reader and writer of the till's own device documents: its identity,
// its credential, the drain of a previous till's unsent changes and the note of
// which till the local database belongs to. It also builds the Authorization
// value of every till call to the backend. The credential and that value are
// secrets: they go only to the protected store and into request headers.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "keelson/storage/local_store.h"

// The PIN hashes of the kept staff list, by person id: a secret of the till
// in use, like its credential.
inline const QString kStaffPinHashesSecret = QStringLiteral("staff_pin_hashes");

// A previous till of this PC whose unsent changes still have to be sent.
struct TillDrainRecord {
  QString tillId;
  // Set once the cloud refused that till's credential too.
  bool stuck = false;

  bool operator==(const TillDrainRecord&) const = default;
};

// The till the local database belongs to.
struct DatabaseOwner {
  QString organisationId;
  QString tillId;

  bool operator==(const DatabaseOwner&) const = default;
};

class TillStore {
 public:
  explicit TillStore(LocalStore& store) : _store(store) {}

  // The stored identity, or none unless both the identity and the credential
  // are stored: this is the test of whether the PC is a till. A stored identity
  // that is damaged fails with TillIdentityError. A kept counter the till
  // cannot use is reported, read as 0 and written back as 0.
  QCoro::Task<std::optional<TillIdentity>> readIdentity();
  // Writes the credential first, then the identity.
  QCoro::Task<> save(TillIdentity identity, QString credential);
  // "Till " + till id + ":" + credential, or none when either is missing.
  QCoro::Task<std::optional<QString>> authorization();
  // Raises the stored counters of till `tillId` to at least `counters`. Gives
  // the identity it wrote, or none when nothing rose (or another till, or no
  // till, is stored).
  QCoro::Task<std::optional<TillIdentity>> raiseCounters(QString tillId, TillCounters counters);
  // The PC is no longer a till, and nobody stays signed in.
  QCoro::Task<> clear();

  // Keeps the credential of a till the cloud refused, so its unsent changes can
  // still go; then clears the till.
  QCoro::Task<> startDrain();
  QCoro::Task<std::optional<TillDrainRecord>> drain();
  // The drained till's Authorization value, or none when there is no drain,
  // it is stuck or its credential is missing.
  QCoro::Task<std::optional<QString>> drainAuthorization();
  QCoro::Task<> markDrainStuck();
  QCoro::Task<> endDrain();

  QCoro::Task<std::optional<DatabaseOwner>> databaseOwner();
  QCoro::Task<> setDatabaseOwner(QString organisationId, QString tillId);
  QCoro::Task<> forgetDatabaseOwner();
  // Deletes the documents that belong to one till, for when the database
  // changes hands.
  QCoro::Task<> forgetTillData();
  // Those documents, by name: also what a set-aside database's note keeps.
  static const QStringList& tillDocuments();

 private:
  LocalStore& _store;
};
