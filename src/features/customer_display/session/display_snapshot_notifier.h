// The customer display's view of the open sale, kept current: it works the
// snapshot out again whenever the basket, the payment or the voucher name may
// have changed, and tells its listeners only when what the customer would see
// is different.
#pragma once

#include <functional>

#include "keelson/customer_display/display_message.h"
#include "keelson/platform/value_notifier.h"

class DisplaySnapshotNotifier final : public ValueNotifier {
  Q_OBJECT

 public:
  // `snapshotNow` works out the snapshot from the session as it is now.
  explicit DisplaySnapshotNotifier(std::function<DisplaySnapshot()> snapshotNow, QObject* parent = nullptr);

  [[nodiscard]] const DisplaySnapshot& value() const { return _value; }

 public slots:
  // Something the snapshot is made from may have changed: works it out again.
  void refresh();

 private:
  std::function<DisplaySnapshot()> _snapshotNow;
  DisplaySnapshot _value;
};
