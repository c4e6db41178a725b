// No sale is paid while a line still waits for its price: before payment the
// first such line is selected and its price asked. Each press of a pay
// control deals with at most one waiting line; the cashier presses again to
// pay once every line is priced.
#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class BasketNotifier;
class QQuickItem;

// Asks the price of one line (the keyed-price question, with its own
// permission check); completes when the question is over, however it ended.
using AskLinePrice = std::function<QCoro::Task<>(QString lineId)>;

// True when a line waited for its price and was asked about (so no payment
// starts in this turn); false at once when none waits.
QCoro::Task<bool> askMissingPrice(BasketNotifier& basket, AskLinePrice askLinePrice);

// Runs `pay` only when no line waits for a price and the screen is still there.
QCoro::Task<> payOncePriced(QQuickItem* over, BasketNotifier& basket, AskLinePrice askLinePrice,
                            std::function<QCoro::Task<>()> pay);
