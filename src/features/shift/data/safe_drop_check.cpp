/*
 * Works out the safe-drop level from the open shift's expected cash, and keeps the newest level
 * for listeners. Each call of again() reads the settings and the shift afresh and starts its own
 * checkSafeDrop, so several may be under way at once; the shared _asked counter decides whose
 * answer is stored.
 */
#include "features/shift/data/safe_drop_check.h"

#include <QPointer>

#include "keelson/errors.h"

QCoro::Task<SafeDropLevel> checkSafeDrop(std::shared_ptr<ShiftRepository> shifts, TillSettings settings,
                                         std::optional<Shift> shift) {
  if (!shift || !settings.safeDropLimitPence) co_return SafeDropLevel::none;
  try {
    const ShiftTotals totals = co_await shifts->totals(*shift);
    co_return safeDropLevelOf(totals.expectedCashPence(), settings.safeDropLimitPence, settings.safeDropWarnPercent);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("safe drop limit"));
  }
  co_return SafeDropLevel::none;
}

SafeDropWatch::SafeDropWatch(Inputs inputs, QObject* parent) : ValueNotifier(parent), _in(std::move(inputs)) {
  again();
}

void SafeDropWatch::again() {
  const std::optional<TillSettings> settings = _in.settings ? _in.settings() : std::nullopt;
  // Nothing is said until the settings arrive; their arrival asks again.
  if (!settings) return;
  // If call 1 answers after call 2 has started, its 1 no longer matches _asked at 2 and its level
  // is dropped.
  const std::uint64_t asked = ++_asked;
  // Everything comes in as a parameter, because the coroutine's frame keeps parameters while
  // captures would end with the lambda when again() returns. The QPointer turns null if the watch
  // is destroyed during the wait.
  auto work = [](QPointer<SafeDropWatch> self, std::shared_ptr<ShiftRepository> shifts, TillSettings settings,
                 std::optional<Shift> shift, std::uint64_t asked) -> QCoro::Task<> {
    const SafeDropLevel level = co_await checkSafeDrop(std::move(shifts), std::move(settings), std::move(shift));
    // Only the newest working-out is told.
    if (!self || asked != self->_asked) co_return;
    self->_value = level;
    emit self->changed();
  };
  auto running =
      work(QPointer<SafeDropWatch>(this), _in.shifts, *settings, _in.shift ? _in.shift() : std::nullopt, asked);
}
