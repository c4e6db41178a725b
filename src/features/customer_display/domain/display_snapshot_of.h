// What the customer sees of the sale: the basket's rows with their savings,
// the tenders taken, the offer nudge and, once the sale is saved, the
// thank-you screen with the receipt link.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/sale/domain/basket.h"
#include "keelson/customer_display/display_message.h"
#include "keelson/receipt/tender.h"

// The snapshot of the sale. `paying` is true while a card payment runs or a
// card amount keyed by hand waits; `done` once the sale is saved, when
// `receiptLink` is the link for its receipt (none without one). Voucher
// tenders go by `voucherName`, the shop's own name for its voucher tender.
[[nodiscard]] DisplaySnapshot displaySnapshotOf(const Basket& basket, const QList<Tender>& tenders, bool paying,
                                                const std::optional<QString>& receiptLink, bool done,
                                                const QString& voucherName = QStringLiteral("Voucher"));

// How the display names one tender: "Card ••1234" for a card whose last
// digits are known, the shop's name for a voucher, else the method's own name.
[[nodiscard]] QString displayTenderLabel(const Tender& tender, const QString& voucherName);
