// Till identity, credential, drain and database-owner documents in the
// device-local store.
#include "core/till/till_store.h"

#include "keelson/errors.h"

using Json = nlohmann::ordered_json;

namespace {

// These names are the keys under which documents and secrets already lie on the PC; renaming one
// would leave its stored value unfound.
const QString identityName = QStringLiteral("till_identity");
const QString credentialName = QStringLiteral("till_credential");
const QString drainName = QStringLiteral("till_drain");
const QString drainCredentialName = QStringLiteral("till_drain_credential");
const QString databaseName = QStringLiteral("till_database");

// The documents that belong to the till in use, in the order they are removed.
const QStringList perTillDocuments{QStringLiteral("staff"),
                                   QStringLiteral("staff_session"),
                                   QStringLiteral("open_basket"),
                                   QStringLiteral("last_sync"),
                                   QStringLiteral("z_due"),
                                   QStringLiteral("receipt_link"),
                                   QStringLiteral("online_price_check"),
                                   QStringLiteral("support_outbox")};

// A missing document, a missing key and a value that is not text all come back as none, so callers
// test just once.
std::optional<QString> textOf(const std::optional<Json>& document, const char* key) {
  if (!document) return std::nullopt;
  const auto found = document->find(key);
  if (found == document->end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

// A till id or credential that is empty would make a value the backend can
// only refuse, so it counts as missing.
std::optional<QString> authorizationOf(const std::optional<QString>& tillId, const std::optional<QString>& credential) {
  if (!tillId || tillId->isEmpty() || !credential || credential->isEmpty()) return std::nullopt;
  // For till "t1" and credential "abc" this gives "Till t1:abc".
  return QStringLiteral("Till ") + *tillId + u':' + *credential;
}

}  // namespace

QCoro::Task<std::optional<TillIdentity>> TillStore::readIdentity() {
  const std::optional<Json> document = co_await _store.readJson(identityName);
  if (!document) co_return std::nullopt;
  // The credential is read only to see that it exists: an identity without one counts as no till
  // at all. The check comes before parsing, so a malformed document throws only when a credential
  // is there.
  const std::optional<QString> credential = co_await _store.readSecret(credentialName);
  if (!credential) co_return std::nullopt;
  const TillIdentity identity = TillIdentity::fromJson(*document);
  const auto counters = document->find("counters");
  if (counters == document->end()) co_return identity;
  // Read a second time because TillIdentity::fromJson keeps the counters but drops the list of
  // refused ones.
  const QList<RefusedCounter> refused = readTillCounters(*counters).refused;
  if (refused.isEmpty()) co_return identity;
  // A kept counter the till cannot number from reads as 0, so the till carries
  // on from its database's own numbers; writing the document again keeps the
  // value from being read, and reported, at every start.
  reportError(QStringLiteral("kept till numbers refused: ") + describeRefused(refused), std::nullopt,
              QStringLiteral("read the till identity"));
  // Only the counters are replaced in a copy of the stored document, so its other keys stay
  // exactly as they were.
  Json repaired = *document;
  repaired["counters"] = identity.counters.toJson();
  co_await _store.writeJson(identityName, repaired);
  co_return identity;
}

// The credential goes first: on a first enrolment cut short between the writes, readIdentity finds
// no identity document and reports no till. The parameters are taken by value because the
// coroutine still uses them after it has been suspended.
QCoro::Task<> TillStore::save(TillIdentity identity, QString credential) {
  co_await _store.writeSecret(credentialName, credential);
  const Json document = identity.toJson();
  co_await _store.writeJson(identityName, document);
}

// Takes just the till id from the document instead of parsing the whole identity, so a fault in
// another field does not throw here.
QCoro::Task<std::optional<QString>> TillStore::authorization() {
  const std::optional<Json> document = co_await _store.readJson(identityName);
  const std::optional<QString> tillId = textOf(document, "tillId");
  if (!tillId) co_return std::nullopt;
  const std::optional<QString> credential = co_await _store.readSecret(credentialName);
  co_return authorizationOf(tillId, credential);
}

QCoro::Task<std::optional<TillIdentity>> TillStore::raiseCounters(QString tillId, TillCounters counters) {
  const std::optional<Json> document = co_await _store.readJson(identityName);
  // Counters meant for another till must not raise this one's. A missing document or id also fails
  // the comparison, so the dereference below has a document.
  if (textOf(document, "tillId") != tillId) co_return std::nullopt;
  const TillIdentity stored = TillIdentity::fromJson(*document);
  // Stored seq 120 and receiptSeq 80, raised with 118 and 95, become 120 and 95.
  const TillCounters raised = stored.counters.atLeast(counters);
  // Nothing rose, so the write is skipped. None therefore means "nothing changed" as well as "not
  // this till".
  if (raised == stored.counters) co_return std::nullopt;
  const TillIdentity updated = stored.withCounters(raised);
  const Json json = updated.toJson();
  co_await _store.writeJson(identityName, json);
  co_return updated;
}

QCoro::Task<> TillStore::clear() {
  // The identity goes first: once it is gone, readIdentity and authorization both answer none,
  // even if a later delete does not happen.
  co_await _store.deleteJson(identityName);
  co_await _store.deleteSecret(credentialName);
  // Index 0 is "staff" and index 1, below, "staff_session"; reordering the list would change what
  // is removed here. The other per-till documents stay until forgetTillData.
  co_await _store.deleteJson(perTillDocuments[0]);
  co_await _store.deleteSecret(kStaffPinHashesSecret);
  co_await _store.deleteJson(perTillDocuments[1]);
}

// Moves the till's id and credential to the drain's own names, then clears the till. The copy has
// to come before clear(), which deletes both originals.
QCoro::Task<> TillStore::startDrain() {
  const std::optional<Json> document = co_await _store.readJson(identityName);
  const std::optional<QString> credential = co_await _store.readSecret(credentialName);
  const std::optional<QString> tillId = textOf(document, "tillId");
  // With either part missing no drain record is written, and one kept from before stays as it is;
  // the till is cleared all the same.
  if (tillId && credential) {
    // Written before the document, since drain() reports a record only when it finds both.
    co_await _store.writeSecret(drainCredentialName, *credential);
    const Json drainDocument = {{"tillId", tillId->toStdString()}, {"stuck", false}};
    co_await _store.writeJson(drainName, drainDocument);
  }
  co_await clear();
}

QCoro::Task<std::optional<TillDrainRecord>> TillStore::drain() {
  const std::optional<Json> document = co_await _store.readJson(drainName);
  if (!document) co_return std::nullopt;
  const std::optional<QString> credential = co_await _store.readSecret(drainCredentialName);
  const std::optional<QString> tillId = textOf(document, "tillId");
  if (!credential || !tillId) co_return std::nullopt;
  const auto stuck = document->find("stuck");
  // A missing or non-boolean "stuck" reads as false; the type test comes first because get<bool>
  // throws on other types.
  co_return TillDrainRecord{*tillId, stuck != document->end() && stuck->is_boolean() && stuck->get<bool>()};
}

QCoro::Task<std::optional<QString>> TillStore::drainAuthorization() {
  const std::optional<TillDrainRecord> record = co_await drain();
  // A stuck drain gets no authorization, though drain() still returns its record. Only a new
  // startDrain, which writes stuck as false, lifts that.
  if (!record || record->stuck) co_return std::nullopt;
  const std::optional<QString> credential = co_await _store.readSecret(drainCredentialName);
  co_return authorizationOf(record->tillId, credential);
}

QCoro::Task<> TillStore::markDrainStuck() {
  std::optional<Json> document = co_await _store.readJson(drainName);
  // Without a record there is nothing to mark, and none is created.
  if (!document) co_return;
  (*document)["stuck"] = true;
  co_await _store.writeJson(drainName, *document);
}

QCoro::Task<> TillStore::endDrain() {
  // Once the document is gone drain() answers none, so a credential left by an interruption here
  // is no longer used.
  co_await _store.deleteJson(drainName);
  co_await _store.deleteSecret(drainCredentialName);
}

QCoro::Task<std::optional<DatabaseOwner>> TillStore::databaseOwner() {
  const std::optional<Json> document = co_await _store.readJson(databaseName);
  const std::optional<QString> organisationId = textOf(document, "organisationId");
  const std::optional<QString> tillId = textOf(document, "tillId");
  // Half an owner is treated as none; both ids are needed to name one.
  if (!organisationId || !tillId) co_return std::nullopt;
  co_return DatabaseOwner{*organisationId, *tillId};
}

// Replaces the whole document. Neither clear() nor forgetTillData() removes it, so the owner
// outlives the till's identity until forgetDatabaseOwner is called.
QCoro::Task<> TillStore::setDatabaseOwner(QString organisationId, QString tillId) {
  const Json document = {{"organisationId", organisationId.toStdString()}, {"tillId", tillId.toStdString()}};
  co_await _store.writeJson(databaseName, document);
}

QCoro::Task<> TillStore::forgetDatabaseOwner() { co_await _store.deleteJson(databaseName); }

// The same list forgetTillData walks, so a name added there is both reported here and deleted.
const QStringList& TillStore::tillDocuments() { return perTillDocuments; }

// Leaves the identity, the credential, the drain and the database owner alone. The PIN hashes are
// deleted separately because they are kept as a secret, not as a JSON document in the list.
QCoro::Task<> TillStore::forgetTillData() {
  for (const QString& name : perTillDocuments) co_await _store.deleteJson(name);
  co_await _store.deleteSecret(kStaffPinHashesSecret);
}
