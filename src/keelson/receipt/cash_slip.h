// The short slips a till prints when money moves through the drawer outside a
// sale (paid in, paid out, safe drop, float top-up) and when wastage is
// recorded: what happened, when, on which till, by whom and for how much, for
// the safe bag, the cash-up folder or the wastage log. Built for the receipt
// paper in use, 32 or 42 columns; every line fits its paper.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "keelson/catalogue/wastage_line.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/receipt_doc.h"
#include "keelson/receipt/receipt_line.h"

// The can number and the rest of a cash movement's note, whose parts are
// joined by " · "; a part "Can number …" names the can.
struct CanNumberSplit {
  std::optional<QString> canNumber{};
  std::optional<QString> rest{};

  bool operator==(const CanNumberSplit&) const = default;
};
[[nodiscard]] CanNumberSplit splitCanNumber(const std::optional<QString>& note);

// The slip of one cash movement; `title` is the movement's label ("Safe drop").
[[nodiscard]] ReceiptLines cashSlip(qint64 amountPence, const std::optional<QString>& approvedBy, Instant at,
                                    const std::optional<QString>& cashier, int paperColumns, bool copy,
                                    const std::optional<QString>& number, const std::optional<QString>& note,
                                    const ReceiptShop& shop, int tillNumber, const QString& title);

// The slip of one wastage record. Costs print only when `showCost` is set.
[[nodiscard]] ReceiptLines wastageSlip(const std::optional<QString>& approvedBy, Instant at,
                                       const std::optional<QString>& cashier, int paperColumns, int tillNumber,
                                       const QList<WastageSlipLine>& lines, qint64 sequence, const ReceiptShop& shop,
                                       bool showCost, const std::optional<QString>& number, bool copy = false);

// At most n characters: the text's start, "…" and its end.
[[nodiscard]] QString fitSlipText(const QString& text, int n);
