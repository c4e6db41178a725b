// The receipt printing as the history screens see it, over the till's own
// receipt rendering with a plain shop design, remembering every print it was
// asked for. A test can make the next print or load fail and can refuse the
// reprint approval.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

#include "features/receipt/domain/history/history_printing.h"
#include "keelson/receipt/sale_receipt.h"

class FakeHistoryPrinting : public HistoryPrinting {
 public:
  struct Print {
    QString title{};
    ReceiptLines lines{};
    std::optional<HistoryReceipt> entry{};
    bool copy = false;
  };

  ReceiptShop shop{.name = QStringLiteral("Corner Shop")};
  ReceiptDesign design{};
  // The online receipt link a sale's receipt carries, when the design shows its QR code.
  std::optional<QString> receiptUrl{};
  bool failLoads = false;
  bool failPrints = false;
  bool approve = true;
  int approvals = 0;
  int saleLoads = 0;
  int refundLoads = 0;
  QList<Print> prints;

  QCoro::Task<ReceiptLines> saleLines(SaleRecord sale, bool copy) override {
    ++saleLoads;
    if (failLoads) throw std::runtime_error("design unreadable");
    SaleDocOptions options;
    options.receiptUrl = receiptUrl;
    co_return saleReceipt(sale, 3, copy, design, shop, options);
  }
  QCoro::Task<ReceiptLines> refundLines(ReturnRecord refund, std::optional<QString> originalReceipt,
                                        bool copy) override {
    ++refundLoads;
    if (failLoads) throw std::runtime_error("design unreadable");
    RefundDocOptions options;
    options.originalReceipt = originalReceipt;
    co_return refundReceipt(refund, 3, copy, design, shop, options);
  }
  QCoro::Task<void> printLines(QString title, ReceiptLines lines) override {
    if (failPrints) throw std::runtime_error("printer offline");
    prints << Print{title, lines, std::nullopt, true};
    co_return;
  }
  QCoro::Task<bool> printHistoryReceipt(HistoryReceipt entry, std::optional<ReceiptLines> lines, bool copy) override {
    if (failPrints) throw std::runtime_error("printer offline");
    prints << Print{entry.title(), lines.value_or(ReceiptLines{}), entry, copy};
    co_return true;
  }
  QCoro::Task<bool> allowReprint() override {
    ++approvals;
    co_return approve;
  }
};

// The text lines of a receipt, one text.
inline QString textOf(const ReceiptLines& lines) {
  QStringList texts;
  for (const ReceiptLine& line : lines) texts << line.text();
  return texts.join(u'\n');
}
