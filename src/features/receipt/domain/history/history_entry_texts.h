// How entries of the receipt history read on screen: the card of the
// transaction history, the rows of the receipt list, and the compact preview
// of a sale or refund (its items, totals and payments). Also the one key a
// print of an entry is counted under.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "keelson/receipt/history_receipt.h"
#include "keelson/receipt/receipt_doc.h"

// --- The transaction history card ---

// The entry's number, or the empty text.
[[nodiscard]] QString historyId(const HistoryReceipt& entry);
// A sale's total, a refund's total after "−"; slips show none.
[[nodiscard]] std::optional<QString> historyAmount(const HistoryReceipt& entry);
// On the shop's clock: "9 Mar 2025, 14:05".
[[nodiscard]] QString historyTime(const HistoryReceipt& entry);
// The receipt area of the open receipt in a window of that height.
[[nodiscard]] double historyPaperHeight(double windowHeight);

// --- The receipt list ---

// The sale's id, else the refund's, else the wastage slip's id, else the
// cash slip's number; none when the entry has none (or a blank number).
[[nodiscard]] std::optional<QString> printKeyOf(const HistoryReceipt& entry);
// On the shop's clock: "09/03/2025 14:05".
[[nodiscard]] QString listTime(const HistoryReceipt& entry);
// How it was paid: each label once, in order, joined with " + "; a voucher
// by the shop's voucher name; a refund's text starts with "Refund · ".
[[nodiscard]] QString listPaidBy(const HistoryReceipt& entry, const QString& voucherName);
// "−" for a refund, then the amount without its sign.
[[nodiscard]] QString listAmount(const HistoryReceipt& entry);
// The scroll offset that brings row `index` into view (rows `rowHeight`
// high) with the least movement; `offset` when it is already in view.
[[nodiscard]] double keepRowInView(int index, double rowHeight, double offset, double visibleHeight,
                                   double contentHeight);

// --- The receipt preview ---

struct PreviewRow {
  QString label{};
  QString amount{};

  bool operator==(const PreviewRow&) const = default;
};

struct PreviewItem {
  QString name{};
  QString quantity{};  // "3 × £1.20", "3 ×" or empty
  QString amount{};
  QStringList notes{};  // detail lines but the "@ " ones, then a kit's parts
  QList<PreviewRow> savings{};

  bool operator==(const PreviewItem&) const = default;
};

struct ReceiptPreviewModel {
  QString kind{};    // "Sale" or "Refund"
  QString number{};  // may be empty
  QList<PreviewItem> items{};
  std::optional<PreviewRow> discount{};
  PreviewRow total{};  // "Total" or "Refunded"
  QList<PreviewRow> payments{};

  bool operator==(const ReceiptPreviewModel&) const = default;

  // None for an entry that is neither a sale nor a refund.
  [[nodiscard]] static std::optional<ReceiptPreviewModel> of(const HistoryReceipt& entry, const QString& voucherName);
};

// The quantity text of an item: empty when it has detail lines other than
// "@ " ones (weighed goods say their own quantity) or no quantity.
[[nodiscard]] QString previewQuantity(const ReceiptItem& item);
