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
class SaleScreenHost;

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
// The sale screen's controller over the session, shown where `host` says;
// `host` outlives the controller.
QObject* makeSaleScreenController(ProviderContainer& container, QObject* parent, SaleScreenHost& host);
