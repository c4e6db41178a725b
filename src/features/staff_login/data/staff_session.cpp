// The staff session document: writing, touching, clearing and resuming it.
#include "features/staff_login/data/staff_session.h"

#include <stdexcept>

#include "keelson/format/shop_time.h"
#include "keelson/storage/local_store.h"

namespace {

// Throws rather than giving an empty text, so resume treats a document with a missing field as
// damaged and deletes it.
QString textAt(const LocalDocument& document, const char* key) {
  const auto found = document.find(key);
  if (found == document.end() || !found->is_string()) {
    throw std::runtime_error(std::string("staff session without a text ") + key);
  }
  return QString::fromStdString(found->get<std::string>());
}

}  // namespace

StaffSession::StaffSession(LocalStore& store) : _store(store) {}

// Writes still waiting hold their own share of this flag and read it before they touch a member.
StaffSession::~StaffSession() { *_alive = false; }

QCoro::Task<> StaffSession::save(StaffMember member, QString siteId) {
  // Remembered before the write, so the person stays signed in here even when the write fails.
  _member = std::move(member);
  _siteId = std::move(siteId);
  co_await _write();
}

QCoro::Task<> StaffSession::clear() {
  // The memory is emptied before the wait, so nobody is signed in here even when the delete fails.
  _member.reset();
  _siteId.clear();
  _lastWrite.reset();
  ++_generation;
  co_await _store.deleteJson(kDocument);
}

QCoro::Task<> StaffSession::touch() {
  if (!_member) co_return;
  // With the last write at 12:00:00, activity at 12:00:59 is skipped and at 12:01:00 it writes
  // again.
  if (_lastWrite && clockSeam().pcNow() - *_lastWrite < kTouchEvery) co_return;
  try {
    co_await _write();
  } catch (...) {
    // Dropped: the last write time stays, so the next activity tries again.
  }
}

QCoro::Task<> StaffSession::_write() {
  if (!_member) co_return;
  const Instant now = clockSeam().pcNow();
  LocalDocument document = LocalDocument::object();
  document["id"] = _member->id.toStdString();
  document["name"] = _member->name.toStdString();
  document["role"] = toText(_member->role).toStdString();
  document["siteId"] = _siteId.toStdString();
  document["lastActiveAt"] = isoNow(now).toStdString();
  const auto alive = _alive;
  const quint64 generation = _generation;
  // The write is queued before the first wait, so a clear issued after it
  // deletes what it wrote.
  co_await _store.writeJson(kDocument, std::move(document));
  // Reached only after a successful write. The flag is tested first, as the generation may be read
  // only while the session exists.
  if (*alive && generation == _generation) _lastWrite = now;
}

QCoro::Task<std::optional<StaffMember>> StaffSession::resume(QString siteId, QList<StaffMember> staff,
                                                             std::chrono::minutes autoSignOut) {
  const std::optional<LocalDocument> document = co_await _store.readJson(kDocument);
  if (!document) co_return std::nullopt;
  try {
    const std::optional<Instant> lastActiveAt = parseIso(textAt(*document, "lastActiveAt"));
    if (!lastActiveAt) throw std::runtime_error("staff session with a malformed time");
    const QString id = textAt(*document, "id");
    const QString storedSite = textAt(*document, "siteId");
    const Instant now = clockSeam().pcNow();
    // With 15 minutes allowed, 14:59 ago is fresh and 15:00 is not; a time up to and including 5
    // minutes ahead still passes.
    const bool fresh = now - *lastActiveAt < autoSignOut && *lastActiveAt - now <= kAheadAllowed;
    const StaffMember* person = nullptr;
    for (const StaffMember& member : staff) {
      if (member.id == id) {
        person = &member;
        break;
      }
    }
    if (storedSite == siteId && fresh && person) {
      const StaffMember resumed = *person;
      co_await save(resumed, siteId);
      co_return resumed;
    }
  } catch (...) {
    // A damaged or unwritable session signs nobody in; it is deleted below.
  }
  // Also undoes a save that failed above, which had already set the member. A failed delete here
  // is not caught and reaches the caller.
  co_await clear();
  co_return std::nullopt;
}
