// What the sale panel shows of the basket, decided in one place: each live
// line's texts and flags for its row, and the header, note and amounts of the
// panel, all already formatted.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/completed_sale.h"

#include <optional>

// What one live line's row shows, every text already formatted.
struct SaleLineRow {
  QString id;
  QString name;
  QString quantity;  // "3" beside steppers, "3×" without, empty for a weighed line
  bool steppable = false;
  bool canFewer = false;
  QString detail;
  QString total;  // the line total, or "Enter price"
  bool waiting = false;
  bool selected = false;
  bool overLimit = false;
  bool reduced = false;
  bool promoted = false;
  bool savingsShown = false;
  bool offer = false;
  QString promotionText;
  QString discountText;
  QString discountReason;
  QString wasteReason;

  bool operator==(const SaleLineRow&) const = default;
};

// One row per live line, in basket order.
[[nodiscard]] QList<SaleLineRow> saleLineRows(const Basket& basket, bool wastage);

// The rows of the live lines, each made again only when its line changed
// since the last call: a basket shares its unchanged lines with the one
// before it, so a line found under the same pointer gives the same texts,
// and a scan formats one row, not the whole sale's. What the sale around a
// line decides (its selection, a pack limit passed) is worked out for
// every row each time.
class SaleLineRowsKept {
 public:
  [[nodiscard]] QList<SaleLineRow> rows(const Basket& basket, bool wastage);

 private:
  struct Kept {
    BasketLinePtr line;
    bool wastage = false;
    bool cashback = false;
    SaleLineRow row;
  };
  QHash<QString, Kept> _byLine;
};

struct SalePanelTexts {
  QString title;        // "Current sale", or "Wastage"
  QString itemCount;    // "1 item", "3 items"
  QString pendingNote;  // "Next item × 3", or empty
  QString subtotal;
  QString savings;  // empty when nothing is saved
  QString discountLabel;
  QString discount;  // empty without a basket discount
  QString vat;
  QString total;
  QString charge;  // "Charge £3.60"
  bool chargeEnabled = false;
  // Wastage: every live line has its reason (or there are none).
  bool wasteReady = true;
  QString emptyTitle;
  QString emptyMessage;

  // The bar that nudges towards completing a deal.
  bool offerShown = false;
  QString offerDeal;
  QString offerDetail;
  QString offerStep;
  QString offerDone;
  // The bar shown once the basket refused to pass a pack limit.
  bool limitShown = false;
  QString limitName;
  int limitMax = 0;

  // The last sale's figures while the basket is still empty after it.
  bool endedShown = false;
  QString endedTotalLabel;  // "Total · cash + card"
  QString endedTotal;
  QString endedTendered;
  QString changeLabel;  // "Change", or "Change and cashback"
  QString change;

  bool operator==(const SalePanelTexts&) const = default;
};

// `ended` is the last sale while it is still on show.
[[nodiscard]] SalePanelTexts salePanelTexts(const Basket& basket, bool wastage,
                                            const std::optional<CompletedSale>& ended = std::nullopt);
// The row of one line by its id, or an empty row.
[[nodiscard]] SaleLineRow rowFor(const QList<SaleLineRow>& rows, const QString& lineId);
