// The card payments that must outlive the till process, kept on this PC: the
// one card payment in flight ("card_pending", written before the machine is
// asked and deleted once its outcome is dealt with) and the card payments that
// ended off any saved sale and still have to be settled with the card
// payments service ("card_abandoned"). Nothing is kept in memory: every call
// goes to the store, which writes each document whole.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/card_terminal.h"
#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"

class LocalStore;

struct PendingCard {
  QString reference;
  // Asked of the card machine, cashback included.
  qint64 amountPence = 0;
  qint64 cashbackPence = 0;
  CardKind kind = CardKind::sale;
  // The shift a sale card payment belongs to.
  std::optional<QString> shiftId{};
  // The card payment a refund goes back to.
  std::optional<QString> refundOf{};

  [[nodiscard]] OrderedJson toJson() const;
  // None when a required key is missing or of the wrong type; an optional
  // text key of the wrong type throws JsonTypeError.
  [[nodiscard]] static std::optional<PendingCard> fromJson(const OrderedJson& json);

  friend bool operator==(const PendingCard&, const PendingCard&) = default;
};

struct AbandonedCard {
  QString reference;
  qint64 amountPence = 0;
  CardKind kind = CardKind::sale;
  Instant abandonedAt{};
  std::optional<QString> news{};
  // The only card digits the till ever keeps.
  std::optional<QString> last4{};
  // The payment may be on a sale saved before a restart.
  bool maybeOnSale = false;

  [[nodiscard]] OrderedJson toJson() const;
  // `readAt` stands in for a missing or unreadable "abandonedAt".
  [[nodiscard]] static std::optional<AbandonedCard> fromJson(const OrderedJson& json, Instant readAt);

  friend bool operator==(const AbandonedCard&, const AbandonedCard&) = default;
};

class PendingCardStore {
 public:
  static constexpr const char* kPending = "card_pending";
  static constexpr const char* kAbandoned = "card_abandoned";

  explicit PendingCardStore(std::shared_ptr<LocalStore> store);

  QCoro::Task<std::optional<PendingCard>> read();
  QCoro::Task<> save(PendingCard card);
  QCoro::Task<> clear();
  QCoro::Task<QList<AbandonedCard>> readAbandoned();
  // An empty list deletes the document.
  QCoro::Task<> writeAbandoned(QList<AbandonedCard> cards);

 private:
  std::shared_ptr<LocalStore> _store;
};
