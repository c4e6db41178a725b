// Support tickets through the backend, with an outbox in the device-local
// store for the times the till is offline. A ticket goes into the outbox
// before it is sent and leaves it only once the backend has taken it (or
// refused it for good), so a crash or a power cut in the middle of a send
// loses nothing: the next flush sends it again under the same id.
#pragma once

#include <QSet>

#include <memory>

#include "features/support/data/support_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/storage/local_store.h"

class ApiSupportRepository final : public SupportRepository {
 public:
  static constexpr Millis kFlushInterval{120000};
  static inline const QString kOutbox = QStringLiteral("support_outbox");
  static inline const QString kOpen = QStringLiteral("support_open");

  // The client and the store must outlive the repository.
  ApiSupportRepository(ApiClient& api, SupportAuthorization authorization, LocalStore& store);
  ~ApiSupportRepository() override;

  QCoro::Task<SupportRequest> send(SupportTicket ticket) override;
  QCoro::Task<std::optional<SupportRequest>> saved() override;
  QCoro::Task<std::optional<SupportRequest>> refresh() override;
  QCoro::Task<> flush() override;
  // Flushes now and every two minutes; a second start makes no second timer.
  void start() override;
  void stop() override;

  [[nodiscard]] bool started() const { return _timer != nullptr; }

 private:
  struct FlushRun {
    bool done = false;
    ValueNotifier finished;
  };

  QCoro::Task<nlohmann::ordered_json> post(const SupportTicket& ticket, const QString& authorization);
  QCoro::Task<QString> authorizationOrFail();
  QCoro::Task<QList<nlohmann::ordered_json>> readOutbox();
  // One change of the outbox at a time: read, change, write back.
  using OutboxChange = std::function<void(QList<nlohmann::ordered_json>&)>;
  QCoro::Task<> changeOutbox(const OutboxChange& change);
  QCoro::Task<> removeFromOutbox(QString id);
  QCoro::Task<> flushOnce();
  QCoro::Task<> lockOutbox();
  void unlockOutbox();

  ApiClient& _api;
  SupportAuthorization _authorization;
  LocalStore& _store;
  std::unique_ptr<SeamTimer> _timer;
  std::shared_ptr<FlushRun> _flushing;
  // Tickets a send is posting itself: a flush meanwhile leaves them alone.
  QSet<QString> _sending;
  int _sends = 0;
  bool _outboxBusy = false;
  ValueNotifier _outboxFree;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
