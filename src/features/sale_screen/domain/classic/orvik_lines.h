// What the orvik looks show in their lines table: one row per live basket
// line (texts, flags and badge, each from the line's own figures), the cash
// lines after them, the paid rows under them and a line's short saving note.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

#include "features/payment/session/payment_controller.h"
#include "features/sale/domain/basket.h"
#include "features/sale/domain/cash_line.h"
#include "keelson/widgets/offer_kind.h"

// "3 for £2 · Save £1.00", "Reduced · Save £0.50 · Damaged"; empty when the
// line saves nothing it should say.
[[nodiscard]] QString savingNote(const BasketLine& line);

struct OrvikLineRowFacts {
  QString id;
  QString quantity;
  QString name;
  QString price;
  QString total;
  QString note;
  // None: the row picks its own (green for a promotion, amber for a reduction).
  std::optional<QColor> noteColour{};
  bool promoted = false;
  bool reduced = false;
  bool badgeShown = false;
  OfferKind badge{};
  bool waiting = false;
  bool overLimit = false;
  bool selected = false;
  bool odd = false;
  bool steppable = false;
  // The fewer button shows: steppable and more than one.
  bool canFewer = false;
};

struct OrvikLineInputs {
  bool wastage = false;
  // A cash line is selected: no basket line shows as selected.
  bool cashLineSelected = false;
  // Badges in the loyalty scheme's own colours.
  bool memberForm = false;
};

[[nodiscard]] QList<OrvikLineRowFacts> orvikLineRows(const Basket& basket, const OrvikLineInputs& inputs);

struct OrvikCashRowFacts {
  QString key;  // "orvik-cash-line", then "orvik-cash-line-1", …
  QString name;
  QString amount;
  bool paidOut = false;
  bool odd = false;
  bool selected = false;
  // Only beside a sale with live lines can a cash line be picked.
  bool tappable = false;
};

// `liveLines` is how many basket rows stand above the cash lines.
[[nodiscard]] QList<OrvikCashRowFacts> orvikCashRows(const QList<CashLine>& lines, int liveLines,
                                                     std::optional<int> selected);

struct OrvikPaidRowFacts {
  QString key;    // "orvik-paid-0", …
  QString words;  // "Cash paid"
  QString amount;
  bool removable = false;
};

struct OrvikPaidInputs {
  PaymentState payment{};
  bool paymentWindowOpen = false;
  bool wastage = false;
  // The shop's own name for its voucher tender.
  QString voucherName = QStringLiteral("Voucher");
};

[[nodiscard]] QList<OrvikPaidRowFacts> orvikPaidRows(const OrvikPaidInputs& inputs);
