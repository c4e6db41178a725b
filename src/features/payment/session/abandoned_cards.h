// Card payments the till gave up on without a clear answer: money may still
// have moved. Each is kept on the PC until the backend says what became of it;
// a payment charged after it was cancelled, or sent back, stays as news for
// staff until they have been told. A payment the backend never answers about
// is not dropped: after a day it becomes news of its own, for a manager to
// look into on the card machine's statement.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "features/payment/data/pending_card_store.h"
#include "keelson/platform/clock.h"

class CardPaymentsApi;
class DeviceLog;
class SaleRepository;

class AbandonedCards final : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kEvery{30000};
  static constexpr std::chrono::hours kNoAnswerAfter{24};
  // News values: the money was given back, the card was charged, the backend
  // never gave a final answer.
  static inline const QString kSentBack = QStringLiteral("sent_back");
  static inline const QString kCharged = QStringLiteral("charged");
  static inline const QString kNoAnswer = QStringLiteral("no_answer");

  struct Services {
    std::shared_ptr<PendingCardStore> store;
    // None where the till has no backend: stored news is shown, nothing is asked.
    std::shared_ptr<CardPaymentsApi> api{};
    std::shared_ptr<SaleRepository> sales{};
    std::shared_ptr<DeviceLog> log{};
  };

  explicit AbandonedCards(Services services, QObject* parent = nullptr);
  ~AbandonedCards() override;

  // The payments staff must still be told about, in stored order.
  [[nodiscard]] const QList<AbandonedCard>& news() const { return _news; }

  // Keeps the card as abandoned at `at` (one entry per reference, the later
  // wins), then starts a check without waiting for it.
  QCoro::Task<> add(PendingCard card, Instant at, bool maybeOnSale = false);
  // Asks the backend about every entry without news.
  QCoro::Task<> sweep();
  // Staff have seen that payment's news.
  QCoro::Task<> told(QString reference);

 signals:
  void changed();

 private:
  class Turn;
  QCoro::Task<QList<AbandonedCard>> change(std::function<QList<AbandonedCard>(QList<AbandonedCard>)> edit);
  QCoro::Task<> ask(AbandonedCard entry);
  QCoro::Task<> drop(QString reference);
  QCoro::Task<> setNews(QString reference, QString news, std::optional<QString> last4);
  QCoro::Task<> dropIfOld(AbandonedCard entry);
  QCoro::Task<> schedule();
  void show(const QList<AbandonedCard>& stored);
  void log(const AbandonedCard& entry, const QString& outcome);
  void release();

  Services _services;
  QList<AbandonedCard> _news;
  bool _running = false;
  bool _again = false;
  Clock::TimerId _timer = 0;
  // Changes of the stored list run one after another.
  bool _changing = false;
  std::deque<std::coroutine_handle<>> _waiting;
};
