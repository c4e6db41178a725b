/*
 * Judges each change of a box by its timing: the times of a run gather until at least five came
 * fast enough, and later keys then count as scanned until a pause of 400 ms.
 */
#include "features/product_check/domain/number_box_scan_guard.h"

#include "keelson/platform/clock.h"

bool NumberBoxScanGuard::isScan(const QString& text) { return isScan(text, clockSeam().steadyNow()); }

bool NumberBoxScanGuard::isScan(const QString& text, Time now) {
  const std::optional<std::chrono::steady_clock::duration> gap =
      _last ? std::optional(now - *_last) : std::nullopt;
  _last = now;
  if (_inBurst && gap && *gap < kRunGap) return true;
  _inBurst = false;
  // A gap of exactly the run gap ends a burst but keeps counting the run.
  if (text.isEmpty() || !gap || *gap > kRunGap) _times.clear();
  _times << now;
  if (_times.size() < kBurstKeys) return false;
  const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(now - _times.first());
  // Five keys must span under 200 ms: 30 ms apart they span 120 and are a scan, 50 ms apart they
  // span 200 and are not.
  if (span.count() >= kKeyGap.count() * _times.size()) return false;
  _inBurst = true;
  _times.clear();
  return true;
}
