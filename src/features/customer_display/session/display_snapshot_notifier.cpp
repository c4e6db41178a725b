/*
 * Compares each fresh snapshot with the one held and signals only when they differ.
 */
#include "features/customer_display/session/display_snapshot_notifier.h"

// _value is worked out through the member _snapshotNow, which must therefore stay declared before
// it.
DisplaySnapshotNotifier::DisplaySnapshotNotifier(std::function<DisplaySnapshot()> snapshotNow, QObject* parent)
    : ValueNotifier(parent), _snapshotNow(std::move(snapshotNow)), _value(_snapshotNow()) {}

void DisplaySnapshotNotifier::refresh() {
  DisplaySnapshot next = _snapshotNow();
  if (next == _value) return;
  _value = std::move(next);
  emit changed();
}
