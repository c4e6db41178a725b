// Fetching, keeping and checking against the cloud staff list.
#include "features/auth/data/api_staff_repository.h"

#include <exception>
#include <utility>

#include "core/bounded_step.h"
#include "core/db/connector/sync_log.h"
#include "core/net/till_refusal.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/security/pin_hash.h"
#include "keelson/storage/local_store.h"

namespace {

// Keeps the staff list in memory as _entries with its _version, and answers PIN checks from it.
// staffForSite fills it from the kept copy through _loadCache when it is empty, then refreshes it
// through _sync, which also writes the list and its PIN hashes back to the store. The PIN checks
// neither load nor fetch, so without an earlier staffForSite or savedStaff they find nobody.
// Longer tasks hold a copy of _alive and test it after a wait before they touch members again.
const QString documentName = QStringLiteral("staff");
const QString noSavedList = QStringLiteral("Can’t reach the server, and this till has no saved staff list yet.");

// Missing, unparsable or wrongly shaped text gives an empty map instead of an error. Entries left
// without a hash then make _loadCache drop the version, which brings the whole list again.
QHash<QString, QString> hashesIn(const std::optional<QString>& secret) {
  QHash<QString, QString> hashes;
  if (!secret) return hashes;
  const auto json = OrderedJson::parse(secret->toStdString(), nullptr, false);
  if (!json.is_object()) return hashes;
  for (const auto& [id, hash] : json.items()) {
    if (hash.is_string()) hashes.insert(QString::fromStdString(id), QString::fromStdString(hash.get<std::string>()));
  }
  return hashes;
}

QString hashesText(const QList<SyncedStaff>& entries) {
  OrderedJson hashes = OrderedJson::object();
  for (const SyncedStaff& entry : entries) hashes[jsonText(entry.member.id)] = jsonText(entry.pinHash);
  return QString::fromStdString(hashes.dump());
}

}  // namespace

ApiStaffRepository::ApiStaffRepository(ApiClient& client, LocalStore& store,
                                       std::function<QCoro::Task<>()> onTillRefused, TillStore& tillStore,
                                       StaffRepositoryOptions options)
    : _client(client),
      _store(store),
      _onTillRefused(std::move(onTillRefused)),
      _tillStore(tillStore),
      _onRefreshed(std::move(options.onRefreshed)),
      _lockout(options.lockout ? std::move(options.lockout) : std::make_shared<PinLockout>()) {}

// Tasks still waiting hold their own copy of the pointer and read this flag when they resume.
ApiStaffRepository::~ApiStaffRepository() { *_alive = false; }

// The site argument is not used. When a refresh is late or the API refuses it, a list already held
// is returned as it stands; with none held, the call throws StaffSyncException. A 401 is
// different: it runs the refusal callback and gives an empty list, even when one is held.
QCoro::Task<QList<StaffMember>> ApiStaffRepository::staffForSite(QString) {
  const auto alive = _alive;
  if (!_entries) {
    // A damaged kept copy must not stand in the way of the fetch that
    // replaces it, or the till could never get its staff list again.
    try {
      co_await _loadCache();
    } catch (...) {
      if (!*alive) throw;
      reportError(std::current_exception(), currentStack(), QStringLiteral("read the saved staff list"));
    }
    if (!*alive) co_return QList<StaffMember>();
  }
  const Millis limit = _entries ? kRefreshLimit : kFirstFetchLimit;

  // A fetch that outlives the limit runs on by itself, so a late answer still
  // lands; this call only learns whether it finished in time.
  bool inTime = true;
  std::exception_ptr failure;
  try {
    co_await withinLimit(_sync(), limit);
  } catch (const StepTimedOut&) {
    inTime = false;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return QList<StaffMember>();

  if (!inTime) {
    if (!_entries) throw StaffSyncException(noSavedList);
  } else if (failure) {
    bool refused = false;
    try {
      // Only ApiException is handled; other failures, such as an answer of the wrong shape, go on
      // to the caller. `refused` carries the 401 out of the handler, where co_await is not
      // allowed.
      std::rethrow_exception(failure);
    } catch (const ApiException& error) {
      logSyncError(QStringLiteral("staff list"), failure, std::nullopt);
      refused = error.status() == 401;
      if (refused) {
        TillRefusal::note(error);
      } else if (!_entries) {
        throw StaffSyncException(error.isNetwork() ? noSavedList : error.message());
      }
    }
    if (refused) {
      // A local copy, so the callback object lives until its task ends even if this repository is
      // destroyed meanwhile.
      const auto onTillRefused = _onTillRefused;
      if (onTillRefused) co_await onTillRefused();
      co_return QList<StaffMember>();
    }
  }
  co_return activeMembers(*_entries);
}

QCoro::Task<QList<StaffMember>> ApiStaffRepository::savedStaff() {
  if (!_entries) co_await _loadCache();
  co_return _entries ? activeMembers(*_entries) : QList<StaffMember>();
}

// The lock is checked before the PIN, so even the right PIN is turned away while it lasts. An
// unknown or inactive person ends in failed(), just like a wrong PIN.
QCoro::Task<PinResult> ApiStaffRepository::verifyPin(QString pin, QString personId) {
  const auto lockout = _lockout;
  co_await lockout->ready();
  if (const auto locked = lockout->check(personId)) co_return *locked;
  if (const auto entry = _activeEntry(personId)) {
    // Only the hash and the PIN go to the worker.
    if (co_await verifyPinHashOnWorker(entry->pinHash, pin)) {
      lockout->succeeded(personId);
      co_return PinAccepted{entry->member};
    }
  }
  co_return lockout->failed(personId);
}

// Reports neither success nor failure to the lockout, unlike verifyPin. A person without an active
// entry gives false before a quiet check is taken.
QCoro::Task<bool> ApiStaffRepository::pinMatches(QString pin, QString personId) {
  const auto lockout = _lockout;
  co_await lockout->ready();
  const auto entry = _activeEntry(personId);
  if (!entry || !lockout->takeQuietCheck(personId)) co_return false;
  co_return co_await verifyPinHashOnWorker(entry->pinHash, pin);
}

QCoro::Task<std::optional<Instant>> ApiStaffRepository::lockedUntil(QString personId) {
  const auto lockout = _lockout;
  co_await lockout->ready();
  if (const auto locked = lockout->check(personId)) co_return locked->until;
  co_return std::nullopt;
}

// Returns a copy, so the entry stays valid while a PIN check waits on the worker and _sync
// replaces the list.
std::optional<SyncedStaff> ApiStaffRepository::_activeEntry(const QString& personId) const {
  if (!_entries) return std::nullopt;
  for (const SyncedStaff& entry : *_entries) {
    if (entry.member.id == personId && entry.active) return entry;
  }
  return std::nullopt;
}

QCoro::Task<> ApiStaffRepository::_loadCache() {
  const auto alive = _alive;
  const std::optional<LocalDocument> document = co_await _store.readJson(documentName);
  if (!*alive || !document) co_return;
  const std::optional<QString> secret = co_await _store.readSecret(kStaffPinHashesSecret);
  if (!*alive) co_return;
  const QHash<QString, QString> hashes = hashesIn(secret);

  const OrderedJson* staff = fieldOf(*document, "staff");
  if (!staff || !staff->is_array()) throw JsonTypeError("\"staff\" should be a list");
  QList<SyncedStaff> entries;
  // A list kept before a record had all its fields, or whose PIN hashes did
  // not all make it into the protected store, is fetched whole next time.
  bool whole = true;
  for (const OrderedJson& json : *staff) {
    SyncedStaff entry = SyncedStaff::fromDocument(json, hashes);
    // An incomplete entry is still used; it only costs the list its version. If one of twelve has
    // no hash, all twelve are loaded, but the next _sync sends no "since".
    if (!json.contains("permissions") || entry.member.username.isEmpty() || entry.member.staffNumber == 0 ||
        entry.pinHash.isEmpty()) {
      whole = false;
    }
    entries << std::move(entry);
  }
  if (_entries) co_return;  // a fetch landed while the file was read
  _entries = std::move(entries);
  const OrderedJson* version = fieldOf(*document, "version");
  _version = whole && version && isWhole(*version) ? std::optional<qint64>(version->get<qint64>()) : std::nullopt;
}

QCoro::Task<> ApiStaffRepository::_sync() {
  const auto alive = _alive;
  // The store outlives the repository; the writes at the end may not.
  LocalStore& store = _store;
  const std::optional<QString> authorization = co_await _tillStore.authorization();
  if (!*alive) co_return;
  // Thrown with status 401 so that staffForSite treats a missing credential the same way as a
  // refusal by the cloud.
  if (!authorization) throw ApiException(QStringLiteral("unauthorized"), QStringLiteral("Till is not enrolled"), 401);

  ApiGetOptions options;
  if (_version) options.query.addQueryItem(QStringLiteral("since"), QString::number(*_version));
  const OrderedJson data = co_await _client.get(QStringLiteral("/sync/staff"), authorization, options);
  if (!*alive) co_return;

  const qint64 version = requiredWhole(data, "version");
  const OrderedJson* full = fieldOf(data, "full");
  // Only "full": true replaces the list. Otherwise the held one stays and just the version moves,
  // say from 41 to 42. The new list is built aside first, so one unreadable entry leaves the old
  // list and version in place.
  const bool replaced = full && full->is_boolean() && full->get<bool>();
  if (replaced) {
    const OrderedJson* staff = fieldOf(data, "staff");
    if (!staff || !staff->is_array()) throw JsonTypeError("\"staff\" should be a list");
    QList<SyncedStaff> entries;
    for (const OrderedJson& json : *staff) entries << SyncedStaff::fromCloud(json);
    _entries = std::move(entries);
    if (_onRefreshed) _onRefreshed(activeMembers(*_entries));
  }
  _version = version;

  // A copy, because _entries may change or go away with the repository while the writes below
  // wait.
  const QList<SyncedStaff> held = _entries.value_or(QList<SyncedStaff>());
  // The hashes first: a list whose hashes failed to go is never kept with a
  // version that would stop the next fetch from bringing them again.
  co_await store.writeSecret(kStaffPinHashesSecret, hashesText(held));
  OrderedJson list = OrderedJson::array();
  for (const SyncedStaff& entry : held) list.push_back(entry.toDocument());
  OrderedJson document = OrderedJson::object();
  document["version"] = version;
  document["staff"] = std::move(list);
  co_await store.writeJson(documentName, std::move(document));
}
