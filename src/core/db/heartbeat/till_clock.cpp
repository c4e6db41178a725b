// The till clock: learning the cloud's time from heartbeat answers.
#include "core/db/heartbeat/till_clock.h"

#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using namespace std::chrono;

namespace {

// Keeps the difference between the cloud's clock and the PC's, and puts the till time on it
// through useClockDifference. load() takes the difference from the device document at start;
// learn() measures it anew from each answer and replaces it only when it moved enough. The
// document is written only on such a correction, and report() gives the current values.
const QString kDocument = QStringLiteral("till_clock");

}  // namespace

TillClock::TillClock(LocalStore& store, std::function<void(const QString&)> note)
    : _store(store), _note(std::move(note)) {}

QCoro::Task<> TillClock::load() {
  try {
    const std::optional<LocalDocument> document = co_await _store.readJson(kDocument);
    if (!document) co_return;
    const auto found = document->find("differenceMs");
    if (found == document->end() || !isWhole(*found)) co_return;
    _difference = duration_cast<Micros>(milliseconds(found->get<qint64>()));
    useClockDifference(*_difference);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("till clock load"));
  }
}

QCoro::Task<> TillClock::learn(Instant serverTime, Micros roundTrip) {
  if (roundTrip > kLongestRoundTrip) co_return;
  // The answer is taken to have spent half the round trip on its way back: a server time of
  // 12:00:00 with a trip of 400 ms means 12:00:00.2 now.
  const Instant cloudNow = serverTime + roundTrip / 2;
  const Micros measured = cloudNow - clockSeam().pcNow();
  // With nothing known yet the difference counts as 0, so a first measurement of 3 s is put down
  // to the network and 0 becomes the known value.
  const Micros known = _difference.value_or(Micros(0));
  const Micros change = measured - known;
  // The change is tested, not the difference itself: with 20 s known, a measured 23 s keeps 20,
  // while 26 s is a change of 6 s and replaces it.
  if (abs(change) < kSmallestCorrection) {
    _difference = known;
    _lastChange.reset();
    // Also lets the till time go back to the corrected clock after an answer
    // that confirms the difference.
    useClockDifference(known);
    co_return;
  }
  // Must come before _difference is overwritten, because a first correction has no earlier
  // difference to have changed from.
  _lastChange = _difference ? std::optional(change) : std::nullopt;
  _difference = measured;
  // The till time is corrected before the note and the saving, so a failure in either does not
  // hold it back.
  useClockDifference(measured);
  if (_note) {
    // An exception from the note is dropped so that the difference is still saved.
    try {
      _note(clockCorrectionText(measured));
    } catch (...) {
    }
  }
  try {
    LocalDocument document = LocalDocument::object();
    document["differenceMs"] = duration_cast<milliseconds>(measured).count();
    co_await _store.writeJson(kDocument, document);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("till clock save"));
  }
}

nlohmann::ordered_json TillClock::report() const {
  nlohmann::ordered_json report = nlohmann::ordered_json::object();
  // The cast cuts towards zero, so −7.2 s is reported as −7.
  if (_difference) report["clockDifferenceSeconds"] = duration_cast<seconds>(*_difference).count();
  if (_lastChange) report["clockChangedSeconds"] = duration_cast<seconds>(*_lastChange).count();
  return report;
}

QString clockCorrectionText(Micros difference) {
  // Cut to whole seconds as well: 6.9 s reads as "6 seconds behind". The sign picks the wording,
  // since a positive difference means the cloud's clock is ahead of the PC's.
  const qint64 whole = duration_cast<seconds>(difference).count();
  const QString words = whole >= 0 ? QString::number(whole) + QStringLiteral(" seconds behind")
                                   : QString::number(-whole) + QStringLiteral(" seconds ahead of");
  return QStringLiteral("Till clock corrected: the PC is ") + words + QStringLiteral(" the cloud");
}
