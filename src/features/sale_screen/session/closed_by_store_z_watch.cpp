/*
 * Keeps one live read tied to the open shift: a change of shift reaches _follow(), which drops the
 * old read, empties the published answer and starts a read for the new id.
 */
#include "features/sale_screen/session/closed_by_store_z_watch.h"

ClosedByStoreZWatch::ClosedByStoreZWatch(ValueNotifierOf<std::optional<Shift>>& shift,
                                         std::shared_ptr<ShiftRepository> shifts, QObject* parent)
    : QObject(parent), _shift(shift), _shifts(std::move(shifts)) {
  connect(&_shift, &ValueNotifier::changed, this, &ClosedByStoreZWatch::_follow);
  // A shift may already be open, and no change signal would announce it.
  _follow();
}

void ClosedByStoreZWatch::_follow() {
  const std::optional<QString> id = _shift.value() ? std::optional<QString>(_shift.value()->id) : std::nullopt;
  // The same shift told again keeps its read going.
  if (id == _watched && (_watch || !id)) return;
  _watched = id;
  // The old read and its answer go before the new read starts, so one shift's close is not taken
  // for the next one's.
  _watch.reset();
  if (_closed.value()) _closed.set(std::nullopt);
  if (!id || !_shifts) return;
  _watch = _shifts->watchClosedByStoreZ(
      *id,
      [this](const std::optional<ClosedByStoreZ>& closed) {
        if (closed != _closed.value()) _closed.set(closed);
      },
      reported(QStringLiteral("watchClosedByStoreZ")));
}
