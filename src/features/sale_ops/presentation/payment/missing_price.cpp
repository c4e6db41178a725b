/*
 * Puts a price question in front of payment: payOncePriced goes on to pay only if askMissingPrice
 * found no line to ask about.
 */
#include "features/sale_ops/presentation/payment/missing_price.h"

#include <QPointer>
#include <QQuickItem>

#include "features/sale/session/basket_notifier.h"

QCoro::Task<bool> askMissingPrice(BasketNotifier& basket, AskLinePrice askLinePrice) {
  const BasketLinePtr waiting = basket.basket()->firstPriceNeeded();
  if (!waiting) co_return false;
  const QString lineId = waiting->id;
  // The screen shows which line is asked.
  basket.select(lineId);
  auto asking = askLinePrice(lineId);
  co_await asking;
  // True however the question ended; the line isn't looked at again, so the next press starts
  // afresh from the basket.
  co_return true;
}

QCoro::Task<> payOncePriced(QQuickItem* over, BasketNotifier& basket, AskLinePrice askLinePrice,
                            std::function<QCoro::Task<>()> pay) {
  QPointer<QQuickItem> screen(over);
  auto asking = askMissingPrice(basket, std::move(askLinePrice));
  if (co_await asking) co_return;
  if (!screen) co_return;
  auto paying = pay();
  co_await paying;
}
