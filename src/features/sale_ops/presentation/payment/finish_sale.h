// What happens once a sale is paid and saved: the sale shows as ended, the
// drawer opens when a tender needs it, and the receipt is printed or offered
// as the shop's receipt setting says ("Sale complete" asks).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/payment/presentation/payment_window_services.h"
#include "features/sale/domain/completed_sale.h"
#include "keelson/cash/voucher_tender.h"
#include "keelson/receipt/sale_receipt.h"

class QQuickItem;
class SaleEndedNotifier;

// The till's drawer as a paid sale opens it.
class SaleDrawer {
 public:
  virtual ~SaleDrawer() = default;
  // A failure thrown here tells staff to open the drawer with its key.
  virtual QCoro::Task<> openForSale() = 0;
};

// The paid sale's receipt: whether the shop prints it, offers it or not.
class SaleReceipts {
 public:
  virtual ~SaleReceipts() = default;
  [[nodiscard]] virtual QCoro::Task<ReceiptPrint> receiptPrint() = 0;
  // Prints the sale's receipt (automatic: printed by itself after the sale);
  // false when printing failed (the printing path tells staff why).
  virtual QCoro::Task<bool> printReceipt(SaleRecord sale, bool automatic) = 0;
};

struct FinishSaleServices {
  SaleEndedNotifier& saleEnded;
  ShopVoucher& voucher;
  SaleDrawer& drawer;
  SaleReceipts& receipts;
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
  SaleCompleteQuestion(CompletedSale sale, SaleReceipts& receipts, QObject* parent = nullptr);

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
  SaleReceipts& _receipts;
  bool _busy = false;
  bool _closed = false;
};

QCoro::Task<> showReceiptAskDialog(QQuickItem* over, SaleReceipts& receipts, CompletedSale sale);
