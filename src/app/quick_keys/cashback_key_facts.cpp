/*
 * Gathers the session's cashback facts into a QuickKeyState and tells a listener when they change.
 * The constructor takes shared holders once, and `filled` reads the present values through them on
 * each call, so nothing is cached between calls. `filled` overwrites only the settings and
 * cashback fields and leaves departments, layout and product lookup as passed.
 */
#include "app/quick_keys/cashback_key_facts.h"

#include "app/session/device_providers.h"
#include "app/session/payment_providers.h"
#include "features/payment/session/payment_controller.h"
#include "keelson/platform/provider_container.h"

CashbackKeyFacts::CashbackKeyFacts(ProviderContainer& container)
    : _settings(container.read(tillSettingsProvider)),
      _payment(container.read(paymentProvider)),
      _charge(container.read(cashbackChargeProvider)),
      _withSale(container.read(cashbackWithSaleProvider)),
      _devices(container.read(tillDevicesProvider)) {}

QuickKeyState CashbackKeyFacts::filled(QuickKeyState state) const {
  state.settings = _settings->value();
  state.paymentCashbackPence = _payment->state().cashbackPence;
  state.cashbackChargeApplies = *_charge;
  state.cashbackWithSaleAllowed = *_withSale;
  state.cashbackAllowed = _devices->cashbackAllowed();
  return state;
}

void CashbackKeyFacts::follow(QObject* context, const std::function<void()>& changed) const {
  QObject::connect(_settings.get(), &ValueNotifier::changed, context, changed);
  QObject::connect(_devices.get(), &TillDevices::devicesChanged, context, changed);
  // The payment changes with every key pressed on it; only its cashback counts here.
  auto pending = std::make_shared<qint64>(_payment->state().cashbackPence);
  // The last seen amount is shared so that the slot can update it between signals. Going from 0 to
  // 2000 pence calls `changed` once; further keys that leave it at 2000 do not.
  QObject::connect(_payment.get(), &PaymentController::changed, context, [payment = _payment.get(), pending, changed] {
    if (payment->state().cashbackPence == *pending) return;
    *pending = payment->state().cashbackPence;
    changed();
  });
}
