// Tells listeners when products may read differently: a product table
// changed (at most one notice per 300 ms), or a scheduled price of this shop
// has just started. While a start lies ahead it looks again at least every
// 30 s, so it follows the till clock when that is corrected; with none ahead
// no timer runs. When the database's change notices cannot be had (it is
// closed, or closes while listened to), listeners are told so as a failure
// and the stream stays open.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

class SeamTimer;
class SyncDatabase;

class ProductChangeStream : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kThrottle{300};
  static constexpr Millis kLongestWait{30'000};

  // `siteId` gives this till's shop (none for every shop), `now` the till clock.
  ProductChangeStream(std::shared_ptr<SyncDatabase> db, std::function<std::optional<QString>()> siteId,
                      std::function<Instant()> now, QObject* parent = nullptr);
  ~ProductChangeStream() override;

  // Starts listening to the database and looks for the next scheduled start.
  void listen();
  // Stops everything; an arm still waiting for its read does nothing after.
  void cancel();

  [[nodiscard]] bool listening() const { return _listening; }
  // The scheduled-price start it is waiting for.
  [[nodiscard]] std::optional<Instant> awaitedStart() const { return _awaitedStart; }

 signals:
  void changed();
  // The database's change notices failed; products may change unseen.
  void failed(const std::exception_ptr& error);

 private:
  void onTablesChanged(const QSet<QString>& tables);
  void onDatabaseClosed();
  void onThrottleEnd();
  QCoro::Task<void> arm();
  QCoro::Task<std::optional<Instant>> nextStart(Instant now);

  std::shared_ptr<SyncDatabase> _db;
  std::function<std::optional<QString>()> _siteId;
  std::function<Instant()> _now;
  QSet<QString> _tables;
  QMetaObject::Connection _subscription;
  QMetaObject::Connection _closing;
  SeamTimer* _throttle;
  SeamTimer* _timer;
  quint64 _generation = 0;
  bool _listening = false;
  std::optional<Instant> _awaitedStart;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
