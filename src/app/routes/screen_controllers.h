// The controllers of the routed screens, each made from the session when its
// screen is shown and deleted after it.
#pragma once

#include <QObject>

#include "features/shift/presentation/count_screen_inputs.h"

class ProviderContainer;
class ReceiptScans;
class SaleScreenHost;
class WastageKeys;

// The sale screen's keys that the till's own actions answer: a receipt
// scanned for a refund, and wastage mode's Record and Stop. They are made
// after the screen's controller, so they are handed over beside it.
struct SaleScreenModes {
  ReceiptScans& receipts;
  WastageKeys& wastageKeys;
};

QObject* makeLoginController(ProviderContainer& container, QObject* parent);
QObject* makeGettingStartedGuide(ProviderContainer& container, QObject* parent);
QObject* makeOpenTillController(ProviderContainer& container, QObject* parent);
// What the count screens read and write of the session: the shift records,
// the open shift, the signed-in person, the till, the reasons, the journal.
// The session's values live as long as `container`.
CountScreenInputs countScreenInputsOf(ProviderContainer& container);
// The sale screen's controller over the session, shown where `host` says;
// `host` and what `modes` points at outlive the controller.
QObject* makeSaleScreenController(ProviderContainer& container, QObject* parent, SaleScreenHost& host,
                                  SaleScreenModes modes);
