// What happens once a sale is paid and saved: the sale shows as ended, the
// drawer opens when a tender needs it, and the receipt is printed or offered
// as the shop's receipt setting says ("Sale complete" asks).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/completed_sale.h"
#include "keelson/cash/voucher_tender.h"
#include "keelson/receipt/sale_receipt.h"

class QQuickItem;
class SaleEndedNotifier;

struct FinishSaleServices {
  SaleEndedNotifier* saleEnded = nullptr;
  // The shop's voucher tender; none while it is not loaded yet.
  std::function<std::optional<VoucherTender>()> voucherTender{};
  std::function<QCoro::Task<>()> openDrawer{};
  std::function<QCoro::Task<ReceiptPrint>()> receiptPrint{};
  // Prints the sale's receipt (automatic: printed by itself after the sale);
  // false when printing failed (the printing path tells staff why).
  std::function<QCoro::Task<bool>(SaleRecord sale, bool automatic)> printReceipt{};
};

// The drawer is opened for cash, a card, cashback, or a voucher whose tender opens it.
[[nodiscard]] bool drawerNeeded(const SaleRecord& sale, const VoucherTender& voucher);

QCoro::Task<> finishSale(QQuickItem* over, FinishSaleServices services, CompletedSale sale);

// The "Sale complete" dialog: the total, the change, and printing on request.
class SaleCompleteQuestion : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showReceiptAskDialog")
  Q_PROPERTY(QString totalText READ totalText CONSTANT)
  Q_PROPERTY(QString changeText READ changeText CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  SaleCompleteQuestion(CompletedSale sale, FinishSaleServices services, QObject* parent = nullptr);

  [[nodiscard]] QString totalText() const;
  // "" when there is no change.
  [[nodiscard]] QString changeText() const;
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  Q_INVOKABLE void print();
  QCoro::Task<> runPrint();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void closed();

 private:
  CompletedSale _sale;
  FinishSaleServices _services;
  bool _busy = false;
  bool _closed = false;
};

QCoro::Task<> showReceiptAskDialog(QQuickItem* over, FinishSaleServices services, CompletedSale sale);
