// PIN lockout counting, quiet-check allowance and the "pin_lockout" document.
#include "features/auth/data/pin_lockout.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/local_store.h"

using namespace std::chrono_literals;

namespace {

const QString documentName = QStringLiteral("pin_lockout");

// A count is forgotten once this long has passed since the last wrong PIN.
constexpr auto kForgetAfter = 15min;
constexpr std::array<std::chrono::seconds, 3> kLockSpans{30s, 60s, 300s};
constexpr auto kQuietWindow = 30s;
// More than any real count, so a damaged document cannot overflow one.
constexpr int kMostFailures = 1000000;

// A stored time: text, or any other value as its JSON text; none when it is
// not a valid time.
std::optional<Instant> storedTime(const LocalDocument& member, const char* key) {
  const auto found = member.find(key);
  if (found == member.end()) return std::nullopt;
  const QString text =
      found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString::fromStdString(found->dump());
  return parseIso(text);
}

int storedFailures(const LocalDocument& member) {
  const auto found = member.find("failures");
  if (found == member.end() || found->is_null()) return 0;
  if (!found->is_number()) throw std::runtime_error("a PIN lock count is not a number");
  const double value = std::trunc(found->get<double>());
  // A negative count would hand out more tries than the rule allows.
  return static_cast<int>(std::clamp(value, 0.0, double(kMostFailures)));
}

QCoro::Task<> saveDocument(LocalStore* store, LocalDocument document) {
  try {
    co_await store->writeJson(documentName, std::move(document));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("save the PIN lock"));
  }
}

}  // namespace

PinLockout::PinLockout(LocalStore* store) : _store(store) {
  if (!_store) {
    _ready = true;
    return;
  }
  // Runs on by itself; the alive flag keeps a late read from reaching a
  // lockout that has gone.
  auto loading = _load();
}

PinLockout::~PinLockout() { *_alive = false; }

QCoro::Task<> PinLockout::ready() {
  if (_ready) co_return;
  co_await qCoro(this, &PinLockout::loaded);
}

std::optional<PinLocked> PinLockout::check(const QString& personId) const {
  const auto until = _until.constFind(personId);
  if (until != _until.cend() && *until > tillNow()) return PinLocked{*until};
  return std::nullopt;
}

PinResult PinLockout::failed(const QString& personId) {
  const Instant now = tillNow();
  if (const auto last = _last.constFind(personId); last != _last.cend() && now - *last >= kForgetAfter) {
    _failures.remove(personId);
    _until.remove(personId);
  }
  const int count = std::min(_failures.value(personId, 0), kMostFailures - 1) + 1;
  _failures.insert(personId, count);
  _last.insert(personId, now);
  if (count >= kTries) {
    const auto index = std::clamp(count - kTries, 0, int(kLockSpans.size()) - 1);
    const Instant until = now + kLockSpans[index];
    _until.insert(personId, until);
    _save();
    return PinLocked{until};
  }
  _save();
  return PinRejected{kTries - count};
}

void PinLockout::succeeded(const QString& personId) {
  const bool hadCount = _failures.remove(personId) > 0;
  const bool hadLock = _until.remove(personId) > 0;
  _last.remove(personId);
  _quiet.remove(personId);
  if (hadCount || hadLock) _save();
}

bool PinLockout::takeQuietCheck(const QString& personId) {
  if (check(personId)) return false;
  const Instant now = tillNow();
  QList<Instant>& times = _quiet[personId];
  times.removeIf([now](Instant time) { return now - time >= kQuietWindow; });
  if (times.size() >= kQuietChecks) return false;
  times << now;
  return true;
}

QCoro::Task<> PinLockout::_load() {
  const auto alive = _alive;
  std::optional<LocalDocument> document;
  try {
    document = co_await _store->readJson(documentName);
  } catch (...) {
    if (!*alive) co_return;
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the PIN lock"));
    _finishLoading();
    co_return;
  }
  if (!*alive) co_return;
  try {
    const LocalDocument* people =
        document && document->is_object() && document->contains("people") ? &document->at("people") : nullptr;
    if (people && people->is_object()) {
      const Instant now = tillNow();
      for (const auto& [id, member] : people->items()) {
        if (!member.is_object()) throw std::runtime_error("a PIN lock entry is not an object");
        const QString personId = QString::fromStdString(id);
        const auto last = storedTime(member, "last");
        const auto until = storedTime(member, "until");
        if (!last) continue;
        const bool lockRuns = until && *until > now;
        if (now - *last >= kForgetAfter && !lockRuns) continue;
        const int failures = storedFailures(member);
        // A wrong PIN counted before loading finished is newer than the file.
        if (_failures.contains(personId)) continue;
        _failures.insert(personId, failures);
        _last.insert(personId, *last);
        if (lockRuns) _until.insert(personId, *until);
      }
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the PIN lock"));
  }
  _finishLoading();
}

void PinLockout::_finishLoading() {
  _ready = true;
  emit loaded();
}

void PinLockout::_save() {
  if (!_store) return;
  LocalDocument people = LocalDocument::object();
  for (auto it = _failures.cbegin(); it != _failures.cend(); ++it) {
    LocalDocument member = LocalDocument::object();
    member["failures"] = it.value();
    const auto last = _last.constFind(it.key());
    member["last"] = last != _last.cend() ? LocalDocument(isoNow(*last).toStdString()) : LocalDocument();
    const auto until = _until.constFind(it.key());
    member["until"] = until != _until.cend() ? LocalDocument(isoNow(*until).toStdString()) : LocalDocument();
    people[it.key().toStdString()] = std::move(member);
  }
  LocalDocument document = LocalDocument::object();
  document["people"] = std::move(people);
  // Not awaited: the store writes one document at a time, so the last save
  // started carries the newest state.
  auto saving = saveDocument(_store, std::move(document));
}
