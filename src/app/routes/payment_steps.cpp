/*
 * Builds the payment road from the session's payment objects and the screen's own collaborators,
 * and puts the road's question for a line price to staff. The session's objects are read once, at
 * construction, and the road gets references to them, so it keeps to the same objects even if the
 * container later replaces one.
 */
#include "app/routes/payment_steps.h"

#include <utility>

#include "app/routes/screen_controllers.h"
#include "app/routes/screen_keyed_prices.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "features/sale_ops/presentation/keyed_price/enter_price.h"
#include "keelson/platform/provider_container.h"

// The order of the members matters: the road comes last because its parts dereference the pointers
// set before it, and it is destroyed before they are released.
ScreenPaymentRoad::ScreenPaymentRoad(const ScreenPlace& place, Approvals& approvals, Drawer& drawer,
                                     CashMovementSteps& cash)
    : _place(place),
      _windows(place.container().read(paymentWindowsProvider)),
      _payment(place.container().read(paymentProvider)),
      _basket(place.container().read(basketProvider)),
      _abandoned(place.container().read(abandonedCardsProvider)),
      _saleEnded(place.container().read(saleEndedProvider)),
      _sales(place.container().read(saleRepositoryProvider)),
      _receipts(place.container().read(receiptPrintingProvider)),
      _road(PaymentRoadParts{.place = *this,
                             .payment = *_payment,
                             .basket = *_basket,
                             .cardWindows = _windows->cardWindows(),
                             .card = *_windows,
                             .voucher = *_windows,
                             .abandoned = *_abandoned,
                             .saleEnded = *_saleEnded,
                             .sales = *_sales,
                             .receipts = *_receipts,
                             .linePrice = *this,
                             .approvals = approvals,
                             .drawer = drawer,
                             .cash = cash}) {}

// Does nothing when there is no item to open over. The prices object stays in this coroutine's
// frame until the question has ended.
QCoro::Task<> ScreenPaymentRoad::askLinePrice(QString lineId) {
  QQuickItem* item = _place.over();
  if (!item) co_return;
  auto prices = ScreenKeyedPrices::make(_place.container(), &_place.screen());
  auto asking = prices->askLinePrice(item, std::move(lineId));
  co_await asking;
}
