// Process-wide crash reporting: tags, breadcrumbs, scan reports and errors.
#include "app/crash/crash_reporting.h"

#include <QCoreApplication>

#include <typeinfo>
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "app/crash/sentry_client.h"
#include "keelson/format/shop_time.h"

using Json = nlohmann::ordered_json;

#ifndef TILL_CRASH_REPORT_DSN
// Turns events in the till into tags, breadcrumbs and CrashEvents and hands them to one
// replaceable CrashReporter. The process-wide instance begins with a NoCrashReporter, so it can be
// called before start, which swaps in a SentryClient and registers a listener that passes reported
// errors to sendError. Tags and breadcrumbs live in the reporter, so a swap through use does not
// carry them over and tellTill has to run again after it. Nothing is redacted at this level;
// SentryClient does that when it builds the body.
#define TILL_CRASH_REPORT_DSN ""
#endif

namespace {
// Rethrows the pointer because an exception_ptr cannot be inspected directly. typeid on the caught
// reference gives the class of the thrown object, which GNU-style compilers mangle:
// "St13runtime_error" comes back as "std::runtime_error". A null pointer, or something thrown that
// is not a std::exception, ends as "Error".
QString typeName(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    const char* raw = typeid(e).name();
#if defined(__GNUG__)
    int status = 0;
    // The demangled name is allocated with malloc, so free has to release it, not delete. It is
    // copied into a QString before that happens.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled) return QString::fromLatin1(demangled.get());
#endif
    return QString::fromLatin1(raw);
  } catch (...) {
  }
  return QStringLiteral("Error");
}

Json text(const QString& value) { return value.toStdString(); }
}  // namespace

QString builtInCrashReportDsn() { return QStringLiteral(TILL_CRASH_REPORT_DSN); }

CrashReporting::CrashReporting() : _reporter(std::make_unique<NoCrashReporter>()) {}

CrashReporting& CrashReporting::instance() {
  static CrashReporting reporting;
  return reporting;
}

void CrashReporting::use(std::unique_ptr<CrashReporter> reporter) {
  // Null is replaced by a NoCrashReporter, which keeps _reporter non-null; the other methods call
  // it without checking.
  _reporter = reporter ? std::move(reporter) : std::make_unique<NoCrashReporter>();
  _on = dynamic_cast<NoCrashReporter*>(_reporter.get()) == nullptr;
}

void CrashReporting::start(const QString& dsn) {
  try {
    // A blank address is the normal way to have no crash reporting, so it returns quietly, while
    // one that cannot be parsed throws into the catch below and is reported.
    if (dsn.trimmed().isEmpty()) return;
    const std::optional<SentryDsn> parsed = SentryDsn::parse(dsn);
    if (!parsed) throw std::invalid_argument("the crash-report address is not usable");
    use(std::make_unique<SentryClient>(*parsed, QStringLiteral("production"), QCoreApplication::applicationVersion()));
    // The listener is added once per process. A second start only swaps the reporter; another
    // listener would send each error twice. It looks up instance() when it runs, so it finds
    // whichever reporter is current.
    if (!_listening) {
      _listening = true;
      errorListeners().push_back([](const QString& where, const std::exception_ptr& error, const ErrorStack& stack) {
        CrashReporting::instance().sendError(where, error, stack);
      });
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("sentry"));
  }
}

void CrashReporting::sendError(const QString& phrase, const std::exception_ptr& error, const ErrorStack& stack) {
  CrashEvent event;
  event.level = CrashLevel::error;
  event.message = errorText(error);
  // Setting errorType makes SentryClient write the event as an exception with type and value; the
  // scan reports leave it unset and go out as plain messages.
  event.errorType = typeName(error);
  event.stack = stack;
  if (!phrase.trimmed().isEmpty()) event.tags[QStringLiteral("context")] = phrase;
  _reporter->capture(std::move(event));
}

std::map<QString, QString> CrashReporting::tillTags(const std::optional<QString>& shopCode,
                                                    const std::optional<QString>& tillName,
                                                    const std::optional<int>& tillNumber) {
  std::map<QString, QString> tags;
  // Trims before storing: " 12 " is kept as "12", while a missing value or one of blanks only gets
  // no entry.
  auto keep = [&tags](const char* key, const std::optional<QString>& value) {
    if (value && !value->trimmed().isEmpty()) tags[QString::fromLatin1(key)] = value->trimmed();
  };
  keep("shop", shopCode);
  keep("till", tillName);
  // The number goes through the same filter as text; 0 is a value and stays as "0".
  keep("till_number", tillNumber ? std::optional<QString>(QString::number(*tillNumber)) : std::nullopt);
  return tags;
}

void CrashReporting::tellTill(const std::optional<QString>& shopCode, const std::optional<QString>& tillName,
                              const std::optional<int>& tillNumber) {
  try {
    const auto tags = tillTags(shopCode, tillName, tillNumber);
    // Walks the fixed key list rather than the map, so a key missing from it is actively removed.
    // If the shop code becomes empty, the old "shop" tag would otherwise stay on later events.
    for (const char* key : {"shop", "till", "till_number"}) {
      const QString name = QString::fromLatin1(key);
      if (const auto found = tags.find(name); found != tags.end()) {
        _reporter->setTag(name, found->second);
      } else {
        _reporter->removeTag(name);
      }
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("sentry"));
  }
}

void CrashReporting::scanBreadcrumb(int length, qint64 ms, const std::optional<QString>& problem, const QString& via) {
  // The absence of a problem decides both message and level: no problem gives "ok" at info, a
  // problem gives its own text at warning.
  _reporter->addBreadcrumb({QStringLiteral("scan"), problem.value_or(QStringLiteral("ok")),
                            Json{{"via", text(via)}, {"length", length}, {"ms", ms}},
                            problem ? CrashLevel::warning : CrashLevel::info});
}

void CrashReporting::scanStepBreadcrumb(const QString& step) {
  _reporter->addBreadcrumb({QStringLiteral("scan.step"), step, Json::object(), CrashLevel::info});
}

void CrashReporting::scanKeysBreadcrumb(const QString& message, int length) {
  _reporter->addBreadcrumb({QStringLiteral("scan.keys"), message, Json{{"length", length}}, CrashLevel::info});
}

void CrashReporting::tapBreadcrumb(const QString& summary, const Json& data, bool suspicious) {
  _reporter->addBreadcrumb({QStringLiteral("tap"), summary, data, suspicious ? CrashLevel::warning : CrashLevel::info});
}

// The step is part of the fingerprint, but the queue length and the seconds are not. Two scans
// stuck at the same step with 2 and 5 queued therefore share a group, while another step gets its
// own.
void CrashReporting::reportScanStuck(const QString& focus, int queued, int secondsBusy, const QString& step,
                                     const QString& via) {
  CrashEvent event;
  event.level = CrashLevel::warning;
  event.message = QStringLiteral("Scan stuck at: ") + step;
  event.tags = {{QStringLiteral("scan.step"), step}, {QStringLiteral("scan.via"), via}};
  event.context = Json{{"step", text(step)},
                       {"via", text(via)},
                       {"secondsBusy", secondsBusy},
                       {"queued", queued},
                       {"focus", text(focus)}};
  event.fingerprint = {QStringLiteral("scan-stuck"), step};
  _reporter->capture(std::move(event));
}

void CrashReporting::reportScanQueueFull(int queued, const QString& step) {
  CrashEvent event;
  event.level = CrashLevel::warning;
  event.message = QStringLiteral("Scan dropped: queue full while stuck at: ") + step;
  event.tags = {{QStringLiteral("scan.step"), step}};
  event.context = Json{{"step", text(step)}, {"queued", queued}};
  event.fingerprint = {QStringLiteral("scan-queue-full"), step};
  _reporter->capture(std::move(event));
}

void CrashReporting::reportScanKeysLost(const QString& focus) {
  const Instant now = clockSeam().pcNow();
  // The time moves on only when a report is sent, so suppressed calls do not lengthen the quiet
  // period: losses at 0, 30 and 60 seconds send the first and the third. The initial value is the
  // clock's epoch, which lets the first loss through. The limit is shared by all focus values.
  if (now - _lastKeysLost < kKeysLostQuiet) return;
  _lastKeysLost = now;
  CrashEvent event;
  event.level = CrashLevel::warning;
  event.message = QStringLiteral("Scan keys went nowhere: product box has no focus");
  event.context = Json{{"focus", text(focus)}};
  event.fingerprint = {QStringLiteral("scan-keys-lost"), focus};
  _reporter->capture(std::move(event));
}
