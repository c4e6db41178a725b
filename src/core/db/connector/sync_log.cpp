// The sync log: which sources are failing since when, which failures were
// logged when, and the entries it hands to the device log.
#include "core/db/connector/sync_log.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QStringList>
#include <QTimeZone>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/hardware/device_log_entry.h"
#include "keelson/api/api_exception.h"
#include "keelson/platform/clock.h"

namespace {

using namespace std::chrono_literals;

// Condenses repeated sync failures into few log entries. `logSyncError` opens a failing period for
// the source and hands on the first failure of each source, kind and key, then counts repeats
// until ten minutes have passed since the last entry. `logSyncRecovered` closes the period, drops
// those counts and hands on one entry with its length. Both work on one static state without a
// lock, so they must be called from one thread. Both swallow their own exceptions, so logging
// cannot break an upload.
constexpr auto kQuietSpan = std::chrono::minutes(10);
constexpr qint64 kLongestSpanMs = 86'400'000;

// `count` includes the failure that was logged and starts again at 1 with each new entry, while
// `firstSeen` is carried over until the source recovers.
struct Seen {
  Instant lastLogged;
  Instant firstSeen;
  int count = 1;
};

struct SyncLogState {
  QHash<QString, Instant> failingSince;
  QHash<QString, Seen> seen;
};

SyncLogState& state() {
  static SyncLogState instance;
  return instance;
}

QString hourMinute(Instant time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone()).toString(QStringLiteral("HH:mm"));
}

// A clock set back between the two times gives 0 instead of a negative span, and 30 hours are cut
// to 86,400,000 ms, which is one day.
qint64 spanMs(Instant from, Instant to) {
  const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
  return std::clamp<qint64>(ms, 0, kLongestSpanMs);
}

// The demangled name is allocated with malloc, hence `std::free` as the deleter. If demangling
// fails, the raw type name is used.
QString typeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? QString::fromLatin1(name.get()) : QString::fromLatin1(type.name());
}

void hand(const SyncLogEntry& entry) {
  const SyncLogHook& hook = syncLogHook();
  if (hook) hook(entry);
}

}  // namespace

SyncLogHook& syncLogHook() {
  static SyncLogHook hook;
  return hook;
}

void logSyncError(const QString& source, const std::exception_ptr& error, const ErrorStack& stack,
                  const std::optional<QString>& detail, const std::optional<QString>& key) noexcept {
  try {
    // What the log needs of the error, read while it is being handled.
    bool isApi = false;
    QString kind;
    QString errorText;
    QString apiMessage;
    std::optional<QString> requestId;
    try {
      if (error) std::rethrow_exception(error);
    } catch (const ApiException& e) {
      // Leaves before any state is touched, so being offline neither opens a failing period nor
      // counts as a repeat.
      if (e.isNetwork()) return;
      isApi = true;
      kind = e.code();
      if (e.status()) kind += QLatin1Char(' ') + QString::number(*e.status());
      apiMessage = e.message();
      requestId = e.requestId();
    } catch (const std::exception& e) {
      kind = typeName(typeid(e));
      errorText = QString::fromUtf8(e.what());
    } catch (...) {
      kind = QStringLiteral("unknown");
    }

    SyncLogState& log = state();
    const Instant now = clockSeam().pcNow();
    if (!log.failingSince.contains(source)) log.failingSince.insert(source, now);

    // A failed upload of transaction 12 might give "upload|internal_error 500|12"; another status
    // or transaction is a different failure and is logged at once.
    const QString seenKey = source + QLatin1Char('|') + kind + QLatin1Char('|') + key.value_or(QString());
    const auto found = log.seen.find(seenKey);
    // `lastLogged` is not moved by a repeat, so a steady failure still gets an entry about every
    // ten minutes instead of falling silent.
    if (found != log.seen.end() && now - found->lastLogged < kQuietSpan) {
      ++found->count;
      return;
    }
    // Failures at 09:00, 09:02 and 09:05 bring the count to 3; the next at 09:11 is logged with
    // "seen 3 times since 09:00" and does not count itself.
    const int previousCount = found != log.seen.end() ? found->count : 1;
    const Instant firstSeen = found != log.seen.end() ? found->firstSeen : now;
    log.seen.insert(seenKey, Seen{now, firstSeen, 1});

    QStringList parts;
    if (requestId) parts << QStringLiteral("request ") + *requestId;
    if (detail) parts << *detail;
    if (previousCount > 1) {
      parts << QStringLiteral("seen %1 times since %2").arg(previousCount).arg(hourMinute(firstSeen));
    }
    if (!isApi) {
      if (!errorText.isEmpty()) parts << errorText;
      if (stack && !stack->isEmpty()) parts << stack->split(QLatin1Char('\n')).mid(0, 6).join(QLatin1Char('\n'));
    }
    // The parts are joined first, so that one `redact` call covers the detail, the error text and
    // the stack lines.
    const QString text = redact(parts.join(QStringLiteral(" · ")));

    SyncLogEntry entry;
    entry.op = QStringLiteral("sync · ") + source;
    entry.ok = false;
    entry.code = kind;
    if (isApi) entry.message = apiMessage;
    entry.detail = text;
    qDebug().noquote() << QStringLiteral("[sync · %1] %2 %3 %4").arg(source, kind, apiMessage, text);
    hand(entry);
  } catch (...) {
  }
}

void logSyncRecovered(const QString& source, const std::optional<QString>& detail) noexcept {
  try {
    SyncLogState& log = state();
    const auto since = log.failingSince.find(source);
    // A source that was not failing logs nothing, so callers can report every success.
    if (since == log.failingSince.end()) return;
    const Instant failingSince = *since;
    log.failingSince.erase(since);
    // The bar ends the source name, so the recovery of "upload" leaves the counts of "upload
    // refused" alone.
    const QString prefix = source + QLatin1Char('|');
    for (auto it = log.seen.begin(); it != log.seen.end();) {
      it = it.key().startsWith(prefix) ? log.seen.erase(it) : std::next(it);
    }
    SyncLogEntry entry;
    entry.op = QStringLiteral("sync · ") + source;
    entry.ok = true;
    entry.ms = spanMs(failingSince, clockSeam().pcNow());
    QString text = QStringLiteral("working again after failing since ") + hourMinute(failingSince);
    if (detail) text += QStringLiteral(" · ") + *detail;
    entry.detail = text;
    hand(entry);
  } catch (...) {
  }
}

void resetSyncLogForTests() {
  state().failingSince.clear();
  state().seen.clear();
}
