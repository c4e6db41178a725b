// The check source this PC offers first, kept in the device-local store so
// each till remembers its own: "online" until the stored document says
// otherwise. A default staff pick while it is still being read wins.
#pragma once

#include <QObject>

#include <memory>

#include <qcoro/qcorotask.h>

#include "features/product_check/domain/check_source.h"
#include "keelson/storage/local_store.h"

class DefaultCheck : public QObject {
  Q_OBJECT

 public:
  // The device document that keeps the default: {"source": "<name>"}.
  static inline const QString kDocument = QStringLiteral("product_check");

  // Starts reading the kept default at once.
  explicit DefaultCheck(std::shared_ptr<LocalStore> store, QObject* parent = nullptr);

  [[nodiscard]] CheckSource source() const { return _source; }
  // Staff chose a default in this run of the till.
  [[nodiscard]] bool picked() const { return _picked; }

  // Makes the source the default at once and keeps it; a failed write keeps
  // it for this run only.
  QCoro::Task<> pick(CheckSource source);

 signals:
  void changed();

 private:
  QCoro::Task<> load();

  std::shared_ptr<LocalStore> _store;
  CheckSource _source = CheckSource::online;
  bool _picked = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
