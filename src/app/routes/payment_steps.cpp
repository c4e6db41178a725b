#include "app/routes/payment_steps.h"

#include <QPointer>
#include <QQuickItem>

#include "app/routes/screen_controllers.h"
#include "app/routes/screen_keyed_prices.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/payment/presentation/card_news.h"
#include "features/payment/presentation/card_window.h"
#include "features/payment/presentation/cashback_question.h"
#include "features/sale_ops/presentation/keyed_price/enter_price.h"
#include "features/sale_ops/presentation/payment/finish_sale.h"
#include "features/sale_ops/presentation/payment/missing_price.h"
#include "features/payment/presentation/payment_dialog.h"
#include "features/sale_screen/session/planned_steps.h"
#include "keelson/platform/provider_container.h"

QCoro::Task<std::optional<CompletedSale>> ScreenPaymentSteps::paymentWindow(bool keep) {
  QQuickItem* item = _place.over();
  if (!item) co_return std::nullopt;
  ProviderContainer& c = _place.container();
  auto payment = c.read(paymentProvider);
  auto devices = c.read(tillDevicesProvider);
  auto reasons = c.read(shiftReasonListsProvider);
  PaymentDialogServices services;
  services.payment = payment.get();
  services.cardActive = [devices] { return devices->cardActive(); };
  services.voucherName = reasons->voucherTender().name;
  services.voucherHidden = reasons->hiddenTenders().contains(TenderKind::voucher);
  ProviderContainer* container = &c;
  QPointer<QQuickItem> screen(item);
  services.payByCard = [container, screen]() -> QCoro::Task<> {
    if (screen) co_await payByCard(screen.data(), cardWindowServicesOf(*container));
  };
  co_return co_await showPaymentDialog(item, services, keep);
}

// No sale is paid while a line waits for its price: the first one is asked first.
QCoro::Task<bool> ScreenPaymentSteps::askMissingPrice() {
  QQuickItem* item = _place.over();
  if (!item) co_return false;
  auto prices = ScreenKeyedPrices::make(_place.container(), &_place.screen());
  auto asking = prices->askMissingPrice(item);
  co_return co_await asking;
}

QCoro::Task<void> ScreenPaymentSteps::finishSale(CompletedSale sale) {
  QQuickItem* item = _place.over();
  if (!item) co_return;
  ProviderContainer& c = _place.container();
  auto reasons = c.read(shiftReasonListsProvider);
  auto devices = c.read(tillDevicesProvider);
  auto sales = c.read(saleRepositoryProvider);
  auto receipts = c.read(receiptPrintingProvider);
  FinishSaleServices services;
  services.saleEnded = c.read(saleEndedProvider).get();
  services.voucherTender = [reasons] { return std::optional<VoucherTender>(reasons->voucherTender()); };
  services.openDrawer = [devices]() -> QCoro::Task<> { co_await openDrawerForCash(devices->drawer()); };
  services.receiptPrint = [sales]() -> QCoro::Task<ReceiptPrint> { co_return co_await sales->receiptPrint(); };
  QPointer<QQuickItem> screen(item);
  services.printReceipt = [receipts, screen](SaleRecord record, bool automatic) -> QCoro::Task<bool> {
    if (!screen) co_return false;
    co_return co_await receipts->printSaleReceipt(screen.data(), std::move(record), automatic);
  };
  auto finishing = ::finishSale(item, services, std::move(sale));
  co_await std::move(finishing);
}

void ScreenPaymentSteps::resetPayment() { _place.container().read(paymentProvider)->reset(); }

QCoro::Task<bool> ScreenPaymentSteps::resumeCardPayment() {
  QQuickItem* item = _place.over();
  if (!item) co_return false;
  co_return co_await resumeWaitingCard(_place.container(), item);
}

QCoro::Task<void> ScreenPaymentSteps::showCardNews(AbandonedCard card) {
  QQuickItem* item = _place.over();
  if (item) co_await showCardNewsDialog(item, std::move(card));
}

QCoro::Task<void> ScreenPaymentSteps::toldCardNews(QString reference) {
  auto abandoned = _place.container().read(abandonedCardsProvider);
  co_await abandoned->told(reference);
}

QCoro::Task<std::optional<std::int64_t>> ScreenPaymentSteps::cashbackDialog(std::int64_t pendingPence,
                                                                            std::int64_t mostPence) {
  QQuickItem* item = _place.over();
  if (!item) co_return std::nullopt;
  const std::optional<qint64> answer = co_await showCashbackDialog(item, pendingPence, mostPence);
  co_return answer;
}

// Said as planned, and answered as taken so staff are not told to try again.
QCoro::Task<bool> ScreenPaymentSteps::applyCashback(std::int64_t) {
  _planned.cashback();
  co_return true;
}
