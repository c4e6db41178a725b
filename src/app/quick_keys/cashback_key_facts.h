// What the cashback key is offered by, read from the session afresh on each
// call: the till's settings, cashback already on the payment, whether a
// cashback charge and cashback with shopping apply, and whether the card
// machine gives cashback. The quick-key pages and the key's press read the
// same facts, so a key on show never does nothing when pressed.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "app/quick_keys/quick_key_items.h"
#include "app/session/session_providers.h"

class PaymentController;
class ProviderContainer;
class TillDevices;

class CashbackKeyFacts {
 public:
  explicit CashbackKeyFacts(ProviderContainer& container);

  // `state` with its settings and cashback facts as the session holds them now.
  [[nodiscard]] QuickKeyState filled(QuickKeyState state) const;
  [[nodiscard]] bool offered() const { return cashbackKeyOffered(filled({})); }
  // Runs `changed` while `context` lives, whenever one of the facts may have moved.
  void follow(QObject* context, const std::function<void()>& changed) const;

 private:
  std::shared_ptr<TillSettingsHolder> _settings;
  std::shared_ptr<PaymentController> _payment;
  std::shared_ptr<bool> _charge;
  std::shared_ptr<bool> _withSale;
  std::shared_ptr<TillDevices> _devices;
};
