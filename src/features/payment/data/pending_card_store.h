// The card payments that must outlive the till process, kept on this PC: the
// one card payment in flight ("card_pending", written before the machine is
// asked and deleted once its outcome is dealt with), the cards already
// approved for part of the open sale (kept in the same document until the
// sale is saved, so a split payment survives a restart) and the card payments that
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
#include "keelson/receipt/payment_record.h"
#include "keelson/storage/local_store.h"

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

// A card approved for the open sale and taken as one of its tenders.
struct TakenCard {
  PendingCard card;
  // The open sale's id when the card was taken.
  std::optional<QString> saleId{};
  std::optional<CardDetails> details{};

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static std::optional<TakenCard> fromJson(const OrderedJson& json);

  friend bool operator==(const TakenCard&, const TakenCard&) = default;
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

  // The card in flight; the cards taken on the open sale stay as they are.
  QCoro::Task<std::optional<PendingCard>> read();
  QCoro::Task<> save(PendingCard card);
  QCoro::Task<> clear();
  // The cards taken on the open sale.
  QCoro::Task<QList<TakenCard>> readTaken();
  QCoro::Task<> keepTaken(QList<TakenCard> cards);
  // In one write: the card in flight is dealt with and `cards` are the ones
  // taken on the open sale.
  QCoro::Task<> settle(QList<TakenCard> cards);
  // The open sale is saved or given up: nothing of it is kept any more.
  QCoro::Task<> clearAll();
  QCoro::Task<QList<AbandonedCard>> readAbandoned();
  // An empty list deletes the document.
  QCoro::Task<> writeAbandoned(QList<AbandonedCard> cards);

 private:
  QCoro::Task<LocalDocument> document();
  QCoro::Task<> write(LocalDocument document);

  std::shared_ptr<LocalStore> _store;
};
