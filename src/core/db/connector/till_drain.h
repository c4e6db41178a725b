// Sending what a previous till of this PC left unsent: when the cloud refused
// the till, its credential was kept aside, and every 30 seconds the queue is
// sent with it until it is empty; then the sync data are cleared and the drain
// ends. When the PC is set up as a till again, the new till never inherits
// another till's data.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

class PosConnector;
class SeamTimer;
class SyncClient;
class TillStore;

class TillDrain : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kInterval{30'000};

  // All must outlive the drain.
  TillDrain(SyncClient& client, PosConnector& connector, TillStore& tillStore, QObject* parent = nullptr);
  ~TillDrain() override;

  // Runs a pass now and every 30 seconds; nothing when started already.
  void start();
  void stop();
  [[nodiscard]] bool started() const;

  // One pass; true when the drain is finished. A call while a pass runs gets
  // that pass's result. Never throws.
  QCoro::Task<bool> run();

  // Before the PC is set up as a till: fails with "This PC is still sending
  // its last sales. Connect it to the internet, then try again." while a
  // drain that is not stuck cannot finish.
  QCoro::Task<> beforeSetUp();
  // After it was set up: clears another till's data (saying how many unsent
  // changes were left out), ends the drain and records the new owner.
  QCoro::Task<> afterSetUp(QString tillId, QString organisationId);

 private:
  QCoro::Task<bool> pass();

  SyncClient& _client;
  PosConnector& _connector;
  TillStore& _tillStore;
  SeamTimer* _timer;
  bool _running = false;
  std::optional<bool> _lastResult;
  std::vector<std::function<void()>> _waiting;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
