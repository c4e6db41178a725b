// What the sale panel shows of the basket, decided in one place: each live
// line's texts and flags for its row, and the header, note and amounts of the
// panel, all already formatted.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/completed_sale.h"

#include <optional>

// One row per live line, in basket order. Each row is a map with: id, name,
// quantity, steppable, canFewer, detail, total, waiting, selected, overLimit,
// reduced, promoted, savingsShown, offer, promotionText, discountText,
// discountReason, wasteReason.
[[nodiscard]] QVariantList saleLineRows(const Basket& basket, bool wastage);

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
// The row map as a QML list entry, for tests that read one line.
[[nodiscard]] QVariantMap rowFor(const QVariantList& rows, const QString& lineId);
