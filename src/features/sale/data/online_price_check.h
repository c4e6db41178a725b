// Whether the backend offers this till the online price check. The backend
// says so in every heartbeat answer; the till keeps the last word in the
// device document "online_price_check" so it holds across restarts. The
// price check screens read the flag.
#pragma once

#include <QObject>

#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/db/heartbeat/heartbeat_answer.h"
#include "keelson/platform/provider_container.h"

class LocalStore;

class OnlinePriceCheck : public QObject, public HeartbeatAnswerReader {
  Q_OBJECT
  Q_PROPERTY(bool onlinePriceCheck READ onlinePriceCheck NOTIFY onlinePriceCheckChanged)
 public:
  // Without a store nothing is read or kept. The store must outlive this.
  explicit OnlinePriceCheck(LocalStore* store = nullptr, bool available = false, QObject* parent = nullptr);

  [[nodiscard]] bool onlinePriceCheck() const { return _available; }

  // Takes the kept word: on exactly when the document says "available": true;
  // off without a document or a store. A failed read is reported and changes
  // nothing; so does a read that ends after a heartbeat already had its say.
  QCoro::Task<> load();
  // Takes the heartbeat answer's "onlinePriceCheck" when it is a bool that
  // differs from the flag, and keeps it; anything else changes nothing.
  QCoro::Task<> update(std::optional<nlohmann::ordered_json> answer);

  QCoro::Task<> onHeartbeat(std::optional<nlohmann::ordered_json> answer) override;

 signals:
  void onlinePriceCheckChanged();

 private:
  void set(bool available);

  LocalStore* _store;
  bool _available;
  // Bumped by every change the heartbeat makes, so a slow load cannot undo it.
  int _updates = 0;
};

// The flag of a till without start-up's wiring: on, and nothing kept.
std::shared_ptr<OnlinePriceCheck> demoOnlinePriceCheck(ProviderContainer& container);

inline const Provider<OnlinePriceCheck> onlinePriceCheckProvider{"onlinePriceCheckProvider", demoOnlinePriceCheck};
