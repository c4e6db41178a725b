// The controllers of the routed screens, each made from the session when its
// screen is shown and deleted after it.
#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include <QObject>

#include "features/sale_ops/presentation/keyed_price/enter_price.h"
#include "features/shift/presentation/count_screen_inputs.h"

class ProviderContainer;
class QQuickItem;

// The keyed-price questions over `over` with the session's open sale,
// catalogue, signed-in person and approvals; `warn` is the screen's warning toast.
KeyedPriceServices keyedPriceServicesOf(ProviderContainer& container, QQuickItem* over,
                                        std::function<void(const QString&)> warn);

QObject* makeLoginController(ProviderContainer& container, QObject* parent);
QObject* makeGettingStartedGuide(ProviderContainer& container, QObject* parent);
QObject* makeOpenTillController(ProviderContainer& container, QObject* parent);
// What the count screens read and write of the session: the shift records,
// the open shift, the signed-in person, the till, the reasons, the journal.
// The session's values live as long as `container`.
CountScreenInputs countScreenInputsOf(ProviderContainer& container);
// `resumeWaitingCard` finishes a card payment the till stopped in the middle
// of, once the open sale is back; none does nothing. `over` is the item the
// price keypad opens over for a product without a price; without it such a
// product is added waiting for its price.
QObject* makeSaleScreenController(ProviderContainer& container, QObject* parent,
                                  std::function<QCoro::Task<>()> resumeWaitingCard = {},
                                  std::function<QQuickItem*()> over = {});
