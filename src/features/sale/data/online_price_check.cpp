/*
 * Keeps one flag in memory and mirrors it to a device document. Both the stored value and the
 * heartbeat's answer reach the flag through set(), which signals only real changes. A heartbeat's
 * answer takes effect before it is written, so a failed save is reported but leaves the new value
 * in force.
 */
#include "features/sale/data/online_price_check.h"

#include "keelson/errors.h"
#include "keelson/storage/local_store.h"

namespace {

const QString kDocument = QStringLiteral("online_price_check");

}  // namespace

OnlinePriceCheck::OnlinePriceCheck(LocalStore* store, bool available, QObject* parent)
    : QObject(parent), _store(store), _available(available) {}

void OnlinePriceCheck::set(bool available) {
  if (_available == available) return;
  _available = available;
  emit onlinePriceCheckChanged();
}

QCoro::Task<> OnlinePriceCheck::load() {
  const int updatesBefore = _updates;
  bool available = false;
  if (_store) {
    try {
      const std::optional<LocalDocument> document = co_await _store->readJson(kDocument);
      if (document && document->is_object()) {
        const auto found = document->find("available");
        // The type is checked before get<bool>(), which throws on other types; "available": 1
        // therefore reads as off.
        available = found != document->end() && found->is_boolean() && found->get<bool>();
      }
    } catch (...) {
      reportError(std::current_exception(), currentStack(), QStringLiteral("online price check load"));
      co_return;
    }
  }
  // If update() raised the count from 0 to 1 during the read, the document's value is older and is
  // dropped.
  if (_updates != updatesBefore) co_return;
  set(available);
}

QCoro::Task<> OnlinePriceCheck::update(std::optional<nlohmann::ordered_json> answer) {
  if (!answer || !answer->is_object()) co_return;
  const auto found = answer->find("onlinePriceCheck");
  if (found == answer->end() || !found->is_boolean()) co_return;
  const bool available = found->get<bool>();
  if (available == _available) co_return;
  // Counted before the signal and the write, so a load() resuming during either sees it.
  ++_updates;
  set(available);
  if (!_store) co_return;
  try {
    const LocalDocument document = {{"available", available}};
    co_await _store->writeJson(kDocument, document);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("online price check save"));
  }
}

QCoro::Task<> OnlinePriceCheck::onHeartbeat(std::optional<nlohmann::ordered_json> answer) {
  co_await update(std::move(answer));
}

std::shared_ptr<OnlinePriceCheck> demoOnlinePriceCheck(ProviderContainer&) {
  // With a null store, calling load() would turn this flag off.
  return std::make_shared<OnlinePriceCheck>(nullptr, true);
}
