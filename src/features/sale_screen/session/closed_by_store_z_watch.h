// Whether the open shift was closed elsewhere (another till's Z or the back
// office), read live for whichever shift is open: none while no shift is
// open or the close has not come. Failed reads are reported and the last
// answer stands.
#pragma once

#include <QObject>

#include <memory>
#include <optional>

#include "features/shift/data/shift_repository.h"
#include "features/shift/domain/shift.h"
#include "keelson/cash/store_z_close.h"
#include "keelson/platform/value_notifier.h"

class ClosedByStoreZWatch : public QObject {
  Q_OBJECT

 public:
  // `shift` must outlive the watch.
  ClosedByStoreZWatch(ValueNotifierOf<std::optional<Shift>>& shift, std::shared_ptr<ShiftRepository> shifts,
                      QObject* parent = nullptr);

  [[nodiscard]] ValueNotifierOf<std::optional<ClosedByStoreZ>>& closed() { return _closed; }

 private:
  void _follow();

  ValueNotifierOf<std::optional<Shift>>& _shift;
  std::shared_ptr<ShiftRepository> _shifts;
  ValueNotifierOf<std::optional<ClosedByStoreZ>> _closed{std::nullopt};
  std::unique_ptr<ShiftWatch> _watch;
  std::optional<QString> _watched;
};
