// What the basket screen shows during a sale, worked out from the message:
// the item count, the rows of the list, the totals and the state of payment,
// the offer band, and how far the column must shrink to stay on screen.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

#include "keelson/customer_display/display_message.h"

struct BasketRow {
  QString name;  // the item's name, or the saving row's label
  std::int64_t qty = 0;
  QString amount;
  bool saving = false;

  bool operator==(const BasketRow&) const = default;
};

struct BasketPaymentRow {
  QString method;
  QString amount;

  bool operator==(const BasketPaymentRow&) const = default;
};

struct BasketScreenFacts {
  std::int64_t total = 0;
  std::int64_t saved = 0;
  std::int64_t itemCount = 0;
  std::int64_t paid = 0;
  QString countText;  // "3 items"
  QList<BasketRow> rows;
  bool showSavedTotal = false;
  QString savedText;
  QString totalText;
  QList<BasketPaymentRow> payments;
  // "To pay", "Paid in full" or "Change"; empty before any payment.
  QString paymentState;
  QString paymentStateAmount;  // empty for "Paid in full"
  bool showOfferBand = false;
  // The column's estimated fixed height, to shrink it when it is taller
  // than the room it gets.
  double fixedHeight = 0;
};

[[nodiscard]] BasketScreenFacts basketScreenFacts(const TillDisplaySettings& settings, const QList<DisplayLine>& lines,
                                                  const std::optional<DisplayOffer>& offer,
                                                  const QList<DisplayPayment>& payments);

// The column's scale and laid-out size when its fixed part would not fit
// `available` height: 1 and the room itself when it fits.
struct BasketFit {
  double scale = 1;
  double width = 0;
  double height = 0;
};
[[nodiscard]] BasketFit basketFit(double fixedHeight, double availableWidth, double availableHeight);

// "and 3 earlier items" for the rows hidden above the list's room; empty when
// none is wholly out of view. `rowBottoms` are the bottom edges of the item
// rows within the list's content, `hidden` the height scrolled out of view.
[[nodiscard]] QString earlierItemsText(const QList<double>& rowBottoms, double hidden);

// The label of a saving row: "Discount" for a discount, else "Saving".
[[nodiscard]] QString savingLabel(const QString& name);

// The five colours of the basket and thank-you screens in a palette.
struct DisplayInk {
  QColor ink;
  QColor muted;
  QColor green;
  QColor rule;
  QColor surface;
};
[[nodiscard]] DisplayInk displayInkOf(PosPalette palette);

// The thank-you words: the shop's own, trimmed, or "Thank you".
[[nodiscard]] QString thankYouWords(const TillDisplaySettings& settings);
// Whether the thank-you screen shows the receipt QR code for `link`.
[[nodiscard]] bool showsReceiptQr(const TillDisplaySettings& settings, const std::optional<QString>& link);
