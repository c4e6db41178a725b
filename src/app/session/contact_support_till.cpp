/*
 * Gathers the JSON that goes with a support ticket. supportAbout reads the till's identity, sync
 * state and devices out of the container in one go, and diagnostics puts the upload errors,
 * hardware settings, device log and recent errors beside it. Nothing is kept between calls, so
 * each ticket gets the state as it is then. Only the upload errors are waited for: the about part
 * is from before that wait, the log and the recent errors from after it.
 */
#include "app/session/contact_support_till.h"

#include <QDateTime>
#include <QSysInfo>

#include <cstdlib>
#include <exception>

#include "app/session/device_providers.h"
#include "app/session/session_providers.h"
#include "core/hardware/device_log.h"
#include "core/hardware/support_diagnostics.h"
#include "core/hardware/till_devices.h"
#include "core/net/app_version.h"
#include "features/sync/data/upload_error_repository.h"
#include "features/sync/session/sync_status_notifier.h"
#include "keelson/device_facts.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/platform/provider_container.h"

std::optional<QString> SessionContactSupportTill::signedInStaffId() const {
  const std::optional<StaffMember>& staff = _container.read(currentStaffProvider)->value();
  if (!staff) return std::nullopt;
  return staff->id;
}

// The sign is taken off first and written once in front, so the divisions work on a positive
// number: -19800 seconds becomes 19800, which gives 5 hours, 30 minutes and 0 seconds,
// "-5:30:00.000000". Hours are neither padded nor wrapped at 24, and the microseconds are fixed
// zeros because the span holds whole seconds.
QString durationText(std::chrono::seconds span) {
  const long long total = span.count();
  const long long whole = std::llabs(total);
  return QStringLiteral("%1%2:%3:%4.000000")
      .arg(total < 0 ? QStringLiteral("-") : QString())
      .arg(whole / 3600)
      .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

OrderedJson supportAbout(ProviderContainer& container) {
  const Instant now = tillNow();
  const QDateTime local = QDateTime::currentDateTime();
  // Stays null on a till with no identity, so the "till" key is in the report either way; the sync
  // problem and the printer status are handled alike.
  OrderedJson till = nullptr;
  if (const std::optional<TillIdentity>& identity = container.read(tillIdentityProvider)->value()) {
    till = OrderedJson{{"tillNumber", identity->tillNumber},
                       {"tillName", identity->tillName.toStdString()},
                       {"siteName", identity->site.name.toStdString()}};
  }
  const SyncStatus& sync = container.read(syncStatusProvider)->status();
  OrderedJson problem = sync.problem ? OrderedJson(sync.problem->toStdString()) : OrderedJson(nullptr);
  auto devices = container.read(tillDevicesProvider);
  const std::optional<DeviceStatus>& printerStatus = container.read(printerStatusProvider)->latest();
  return OrderedJson{
      {"made", isoNow(now).toStdString()},
      {"timeZoneOffset", durationText(std::chrono::seconds(local.offsetFromUtc())).toStdString()},
      {"app", {{"version", appVersionText().toStdString()}, {"powerSync", true}}},
      {"pc", {{"os", deviceOs().toStdString()}, {"hostname", QSysInfo::machineHostName().toStdString()}}},
      {"till", std::move(till)},
      {"sync",
       {{"online", sync.online}, {"unsent", sync.unsent}, {"rejected", sync.rejected}, {"problem", std::move(problem)}}},
      {"devices",
       {{"printer", devices->printer()->describe().toStdString()},
        {"printerStatus", printerStatus ? printerStatus->toJson() : OrderedJson(nullptr)},
        {"drawer", devices->drawer()->describe().toStdString()},
        {"terminal", devices->terminal()->describe().toStdString()}}}};
}

QCoro::Task<OrderedJson> SessionContactSupportTill::diagnostics() {
  OrderedJson about = supportAbout(_container);
  std::vector<OrderedJson> uploadErrors;
  // A failed read is reported and leaves the list empty, so the ticket still goes out with the
  // rest of the diagnostics.
  try {
    auto reading = _container.read(uploadErrorRepositoryProvider)->newest();
    uploadErrors = co_await reading;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("read upload errors"));
  }
  auto log = _container.read(deviceLogProvider);
  co_return buildDiagnostics(std::move(about), _container.read(hardwareConfigProvider)->value(), log->entries(),
                             recentErrors(), uploadErrors, LogTimeZone::current());
}
