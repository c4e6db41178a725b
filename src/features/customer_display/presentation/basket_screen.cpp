/*
 * Works out the contents of the basket and thank-you screens as plain values and text, without
 * drawing anything. basketScreenFacts sums the rows and the payments, then derives the texts, the
 * payment state and an estimated height from those sums; basketFit turns such a height into a
 * scale. No state is kept between calls.
 */
#include "features/customer_display/presentation/basket_screen.h"

#include <algorithm>

#include "keelson/format/money.h"

BasketScreenFacts basketScreenFacts(const TillDisplaySettings& settings, const QList<DisplayLine>& lines,
                                    const std::optional<DisplayOffer>& offer, const QList<DisplayPayment>& payments) {
  BasketScreenFacts facts;
  for (const DisplayLine& line : lines) {
    // Saving rows carry negative pence, so rows of 750 and -50 give a total of 700, with 50 saved.
    facts.total += line.pence;
    if (line.saving) {
      facts.saved -= line.pence;
      // With showSavings off the row is hidden, but its pence have already lowered the total.
      if (settings.showSavings) facts.rows.append({savingLabel(line.name), 0, formatPence(line.pence), true});
    } else {
      facts.itemCount += line.qty;
      facts.rows.append({line.name, line.qty, formatPence(line.pence), false});
    }
  }
  for (const DisplayPayment& payment : payments) {
    facts.paid += payment.pence;
    facts.payments.append({payment.method, formatPence(payment.pence)});
  }
  facts.countText = QStringLiteral("%1 %2")
                        .arg(facts.itemCount)
                        .arg(facts.itemCount == 1 ? QStringLiteral("item") : QStringLiteral("items"));
  facts.showSavedTotal = settings.showSavings && facts.saved > 0;
  facts.savedText = formatPence(facts.saved);
  facts.totalText = formatPence(facts.total);
  if (!payments.isEmpty()) {
    // For a total of 700, 500 paid leaves 200 to pay, 700 is paid in full, and 1000 gives 300
    // change.
    if (facts.paid < facts.total) {
      facts.paymentState = QStringLiteral("To pay");
      facts.paymentStateAmount = formatPence(facts.total - facts.paid);
    } else if (facts.paid == facts.total) {
      facts.paymentState = QStringLiteral("Paid in full");
    } else {
      facts.paymentState = QStringLiteral("Change");
      facts.paymentStateAmount = formatPence(facts.paid - facts.total);
    }
  }
  facts.showOfferBand = offer.has_value() && payments.isEmpty();
  // The list's rows are not part of the estimate. No offer band, a saved total and two payments
  // give 181.2 + 80.6 + 39 + 80.8 + 113.2 = 494.8.
  facts.fixedHeight = (facts.showOfferBand ? 333.2 : 181.2) + 80.6 + (facts.showSavedTotal ? 39 : 0) +
                      40.4 * payments.size() + (payments.isEmpty() ? 0 : 113.2);
  return facts;
}

BasketFit basketFit(double fixedHeight, double availableWidth, double availableHeight) {
  // The first test also keeps a zero height out of the division below.
  if (availableHeight <= 0 || fixedHeight <= availableHeight) return {1, availableWidth, availableHeight};
  // The width grows as the scale shrinks, so the scaled column still fills the room: a fixed
  // height of 600 in a room 300 by 480 gives scale 0.8 and a layout of 375 by 600.
  return {availableHeight / fixedHeight, availableWidth * fixedHeight / availableHeight, fixedHeight};
}

QString earlierItemsText(const QList<double>& rowBottoms, double hidden) {
  if (hidden <= 0) return {};
  // A row may reach 2 past the hidden edge and still count: with 100 hidden, bottoms at 40, 102
  // and 150 give 2.
  const auto n =
      std::count_if(rowBottoms.begin(), rowBottoms.end(), [hidden](double bottom) { return bottom <= hidden + 2; });
  if (n == 0) return {};
  return QStringLiteral("and %1 earlier %2").arg(n).arg(n == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

QString savingLabel(const QString& name) {
  // Matches the exact name displaySnapshotOf gives its discount rows, so the two must change
  // together.
  return name == QStringLiteral("Discount") ? QStringLiteral("Discount") : QStringLiteral("Saving");
}

DisplayInk displayInkOf(PosPalette palette) {
  if (palette == PosPalette::dark) {
    return {QColor(0xF2F1EE), QColor(0xA3A39C), QColor(0x6FCB8E), QColor(0x33332F), QColor(0x1C1C1A)};
  }
  return {QColor(0x0A0A0A), QColor(0x6F6F69), QColor(0x14622F), QColor(0xE4E4E1), QColor(0xFFFFFF)};
}

QString thankYouWords(const TillDisplaySettings& settings) {
  const QString own = settings.thankYou.value_or(QString()).trimmed();
  return own.isEmpty() ? QStringLiteral("Thank you") : own;
}

bool showsReceiptQr(const TillDisplaySettings& settings, const std::optional<QString>& link) {
  return settings.thankYouQr && link && !link->isEmpty();
}
