// The lines of a refund and how many of each come back: a found sale's lines
// within what is left of them, or products brought back without a receipt at
// today's price; each chosen line's reason, the "How many come back?" keypad,
// and the money that follows with how it goes back.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>

#include "features/payment/domain/refund_plan.h"
#include "features/sale_ops/domain/refund_figures.h"
#include "keelson/cash/till_settings.h"
#include "keelson/catalogue/product.h"
#include "keelson/receipt/card_leg_given.h"
#include "keelson/receipt/refund_line.h"
#include "keelson/receipt/refunded_so_far.h"
#include "keelson/receipt/sale_record.h"

struct CashReason;

class RefundLines {
 public:
  // Opens the sale with what was refunded of it before, and the card legs
  // given back towards a refund of it not stored yet; lines chosen of another go.
  void openSale(SaleRecord sale, MilliByLine refundedMilli, RefundedSoFar soFar, QList<CardLegGiven> given = {});
  // Takes what was refunded of the open sale meanwhile: false when nothing changed.
  bool follow(const MilliByLine& refundedMilli, const RefundedSoFar& soFar, const QList<CardLegGiven>& given = {});
  // From now on the lines are products brought back without a receipt.
  void startWithoutReceipt() { _noReceipt = true; }

  [[nodiscard]] bool withoutReceipt() const { return _noReceipt; }
  // The sale opened; none before one is.
  [[nodiscard]] const std::optional<SaleRecord>& sale() const { return _sale; }
  // The sale whose lines come back: none without a receipt.
  [[nodiscard]] std::optional<SaleRecord> refundedSale() const { return _noReceipt ? std::nullopt : _sale; }
  [[nodiscard]] bool isEmpty() const { return _chosen.isEmpty(); }
  [[nodiscard]] QList<RefundLine> chosen() const;

  // +1 or -1 on a line by its key (sale line id or product id): false when
  // nothing moved. A weighed line comes back whole or not at all.
  bool step(const QString& key, int direction);
  // One more of a product without a receipt, or the weight given of it.
  void addProduct(const Product& product, std::optional<std::int64_t> milli);
  // A typed reason (trimmed, at most 200 characters) or one of the shop's: false
  // when the line is not chosen.
  bool typeReason(const QString& key, const QString& text);
  bool chooseReason(const QString& key, const CashReason& reason);
  // Whether every chosen line has a reason.
  [[nodiscard]] bool everyLineHasAReason() const;

  // The count keypad, for a counted sale line with something left: false when not opened.
  bool openCount(const QString& key);
  [[nodiscard]] const std::optional<RefundCountPad>& count() const { return _count; }
  [[nodiscard]] const QString& countName() const { return _countName; }
  bool countKey(const QString& key);
  // Takes the keyed count (within what is left) and closes the keypad.
  bool countDone();
  void countClose() { _count.reset(); }

  // The money being refunded, the sale-wide discount shared out.
  [[nodiscard]] std::int64_t totalPence() const;
  // The card legs given back already: they pay the first part of this
  // refund, and the plan is for what is left after them.
  [[nodiscard]] const QList<CardLegGiven>& given() const { return _given; }
  [[nodiscard]] std::int64_t givenPence() const;
  // More is back on the cards than the lines chosen come to.
  [[nodiscard]] bool givenOver() const { return !_chosen.isEmpty() && givenPence() > totalPence(); }
  // How the money of a sale's lines goes back; none without a sale or lines.
  [[nodiscard]] std::optional<RefundPlan> plan(const TillSettings& settings) const;
  [[nodiscard]] bool blocked(const TillSettings& settings) const;
  // Blocked, and a card payment of the sale came without the provider's
  // reference (approvedWithoutReference), which is why it cannot go back.
  [[nodiscard]] bool blockedForMissingReference(const TillSettings& settings) const;

  // The line boxes as RefundBox draws them; `showReason` when the shop asks
  // a reason, `busy` while the window waits.
  [[nodiscard]] QVariantList boxes(bool showReason, bool busy) const;
  // How the money goes back: {key, label, amount, large, note}.
  [[nodiscard]] QVariantList finishRows(const TillSettings& settings, const QString& voucherName) const;

 private:
  struct Chosen {
    QString key;
    RefundLine line;
  };

  [[nodiscard]] const SaleLineRecord* _saleLine(const QString& id) const;
  [[nodiscard]] int _chosenIndex(const QString& key) const;
  [[nodiscard]] QVariantMap _reasonOf(const QString& key) const;
  void _setLine(const QString& key, std::optional<RefundLine> line);
  void _setBack(const SaleLineRecord& line, std::int64_t milli);

  std::optional<SaleRecord> _sale;
  bool _noReceipt = false;
  MilliByLine _refundable;
  MilliByLine _refundedMilli;
  RefundedSoFar _soFar;
  QList<CardLegGiven> _given;
  QList<Chosen> _chosen;
  std::optional<RefundCountPad> _count;
  QString _countKey;
  QString _countName;
};
