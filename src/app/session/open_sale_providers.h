// The open sale inside the session: the basket and the values beside it
// (cash lines, the finished sale on show, the open-by-hand hold, the
// receipt-printing switch), all made over the session's own providers, so
// the demo and a live till differ only in the repositories start-up binds.
// Each value that falls back when the person or the shift changes is told of
// every change of the signed-in person's id and of the open shift.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "features/sale/data/sale_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/open_sale_context.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale/session/session_operations.h"
#include "features/sale/session/session_values.h"
#include "features/sale_screen/domain/actions/wastage_mode.h"
#include "keelson/platform/provider_container.h"

// The receipt number the next sale will get, read without taking it. None
// until the first read answers; a failed read is reported and keeps the last.
class NextReceiptNumber : public QObject {
  Q_OBJECT

 public:
  explicit NextReceiptNumber(std::shared_ptr<SaleRepository> sales, QObject* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& value() const { return _number; }
  // Reads the number again, not waited for. Only the latest read's answer is
  // taken, so a slow earlier one never overwrites it.
  void refresh();

 signals:
  void changed();

 private:
  friend struct NextReceiptRead;
  std::shared_ptr<SaleRepository> _sales;
  std::optional<QString> _number;
  int _asked = 0;
};

// The open sale's way to the payment in progress. The session's payment
// controller is made over the open sale, so it cannot be read while the sale
// is being made: it is attached once made. Until then no tender counts as
// taken, the open sale holds its cashback itself and the card machine holds none.
class PaymentController;
class PendingCardStore;

class OpenSalePaymentLink {
 public:
  void attach(std::weak_ptr<PaymentController> payment, std::shared_ptr<PendingCardStore> pending);

  [[nodiscard]] bool tendersTaken() const;
  // The payment's cashback; none while no payment is attached.
  [[nodiscard]] std::optional<std::int64_t> cashbackPence() const;
  void setCashback(std::int64_t pence);
  // The cashback of a sale's card payment still waiting for the shift.
  QCoro::Task<std::int64_t> cashbackOnTheMachine(QString shiftId);

 private:
  bool _attached = false;
  std::weak_ptr<PaymentController> _payment;
  std::shared_ptr<PendingCardStore> _pending;
};
extern const Provider<OpenSalePaymentLink> openSalePaymentProvider;

// What the open sale reads from the session and tells it.
extern const Provider<OpenSaleContext> openSaleContextProvider;
extern const Provider<NextReceiptNumber> nextReceiptProvider;

// The till's one open sale. Its copy of the open basket goes to the basket
// store; the sale screen calls `restore` once when it opens to bring back a
// sale that was open when the till stopped.
extern const Provider<BasketNotifier> basketProvider;
extern const Provider<CashLines> cashLinesProvider;
// The first of the sale's cash lines, none while there are none.
extern const Provider<ValueNotifierOf<std::optional<CashLine>>> cashLineProvider;
// What the sale screen records as wastage, none while it sells as usual.
extern const Provider<WastageModeHolder> wastageProvider;
extern const Provider<SaleEndedNotifier> saleEndedProvider;
extern const Provider<SaleEndedOnShowNotifier> saleEndedOnShowProvider;
extern const Provider<OpenByHandNotifier> openByHandProvider;
extern const Provider<PrinterSwitch> printerSwitchProvider;

// The session values that signing in and out change.
extern const Provider<SessionPlaces> sessionPlacesProvider;
