// The reason of the cloud's last refusal of this till, logged once a run.
#include "core/net/till_refusal.h"

// Keeps one reason and one logged flag for the whole process, in an object made on first use that
// the static functions share. note() stores the latest reason and logs at most one entry until
// clear() resets both.
TillRefusal& TillRefusal::instance() {
  static TillRefusal refusal;
  return refusal;
}

void TillRefusal::note(const ApiException& error) noexcept {
  try {
    TillRefusal& self = instance();
    const QString reason = error.reason().value_or(QStringLiteral("not_given"));
    // An unset reason differs from any text, so the first refusal signals; a repeat of the same
    // reason does not.
    if (self._reason != reason) {
      self._reason = reason;
      emit self.reasonChanged();
    }
    if (self._logged) return;
    self._logged = true;
    if (!self._log) return;
    DeviceLogEntry entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("till removed"), false);
    entry.code = reason;
    entry.message = QStringLiteral("The cloud no longer accepts this till on this PC");
    QStringList detail;
    if (error.requestId()) detail << QStringLiteral("request ") + *error.requestId();
    detail << QStringLiteral("reason ") + reason;
    entry.detail = detail.join(QStringLiteral(" · "));
    self._log->add(std::move(entry));
  } catch (...) {
  }
}

void TillRefusal::clear() noexcept {
  TillRefusal& self = instance();
  // Reset ahead of the early return, so logging is re-armed even when no reason is held.
  self._logged = false;
  if (!self._reason) return;
  self._reason.reset();
  // A slot that throws would otherwise end the process, since this function is noexcept.
  try {
    emit self.reasonChanged();
  } catch (...) {
  }
}

std::optional<QString> TillRefusal::reason() { return instance()._reason; }

bool TillRefusal::moved() { return instance().isMoved(); }

void TillRefusal::useLog(DeviceLog* log) { instance()._log = log; }

bool TillRefusal::isMoved() const {
  // An unset reason equals neither text, so it reads as not moved, as does "not_given".
  return _reason == QLatin1String("taken_over") || _reason == QLatin1String("credential_changed");
}
