// The open sale's cashback charge line, whose sale it is, and the copy kept on
// the PC: the copy follows every change staff can see, comes back after a
// restart for the same shift, and a sale left open by one person is shown as
// left open to the next until they take it over or void it.
#include <QPointer>

#include "core/db/connector/sync_log.h"
#include "features/sale/session/basket_notifier.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

namespace {

SaleOwner ownerOf(const StaffMember& person) { return {person.id, person.name, person.staffNumber}; }

QString itemsName(std::int64_t count) {
  return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

}  // namespace

// --- Cashback ---

bool BasketNotifier::cashbackOnItsOwn() const {
  return !_context.cashbackWithSale() && _basket->cashbackChargeLineId.has_value();
}

bool BasketNotifier::_cashbackStays(const Basket& basket) const {
  if (_context.cashbackWithSale()) return !basket.shoppingLines().empty();
  return basket.cashbackChargeLineId.has_value();
}

QCoro::Task<bool> BasketNotifier::setCashbackCharge(bool wanted) {
  _refuseWhileBusy();
  const std::optional<TillSettings> settings = _context.tillSettings();
  const std::int64_t charge =
      _context.cashbackChargeAllowed() && settings ? settings->cashbackChargePence : std::int64_t{0};
  if (!wanted) {
    dropCashbackCharge();
    co_return true;
  }
  const bool withSale = _context.cashbackWithSale();
  if (!withSale && !_basket->shoppingLines().empty()) co_return false;
  if (charge <= 0) {
    dropCashbackCharge();
    co_return withSale;
  }
  if (_basket->cashbackChargeLineId) co_return true;
  if (!settings->cashbackChargeDepartmentId) co_return false;
  QPointer<BasketNotifier> self(this);
  const std::optional<Product> item =
      co_await _services.catalogue->departmentItem(*settings->cashbackChargeDepartmentId);
  if (!self || !item) co_return false;
  // Two overlapping asks add one line between them.
  if (_basket->cashbackChargeLineId) co_return true;
  const QString vatCode = settings->cashbackChargeVatCode;
  std::optional<QString> taxRateId;
  try {
    taxRateId = co_await _services.catalogue->taxRateIdByCode(vatCode);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("cashback charge VAT code"));
  }
  if (!self) co_return false;
  if (!taxRateId) {
    // The line still goes on: the shop can sell cashback while its tax rates are put right.
    reportError(
        std::make_exception_ptr(StateError(
            QStringLiteral("This till has no \"%1\" tax rate for the cashback charge").arg(vatCode).toStdString())),
        currentStack(), QStringLiteral("cashback charge VAT code"));
  }
  if (!_basket->cashbackChargeLineId) {
    if (!withSale && !_basket->shoppingLines().empty()) co_return false;
    _startAgainIfAllVoided();
    const QString lineId = _nextLineId();
    BasketPtr next = _basket->withCashbackCharge(*item, charge, lineId, taxRateId, settings->cashbackChargeVatRate);
    if (next->totalPence() > kSaleCapPence) co_return false;
    _replace(_withId(next));
  }
  co_return true;
}

void BasketNotifier::dropCashbackCharge() {
  if (!_basket->cashbackChargeLineId) return;
  BasketPtr next = _basket->withoutCashbackCharge();
  if (next->lines.empty()) next = next->copyWith({.clearId = true});
  _replace(next);
}

void BasketNotifier::_cashbackFollowsShopping(const BasketPtr& next) {
  if (_cashbackStays(*next)) return;
  if (!next->cashbackChargeLineId && _context.paymentCashbackPence() <= 0) return;
  // Looked at again once the operation in progress is over, so a basket that
  // only passes through an empty state keeps its cashback.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (_cashbackStays(*_basket)) return;
        dropCashbackCharge();
        _context.setPaymentCashback(0);
      },
      Qt::QueuedConnection);
}

// --- Ownership and the copy on the PC ---

void BasketNotifier::_afterChange(const BasketPtr& previous, const BasketPtr& next) {
  if (next->isEmpty()) {
    _owner.reset();
    _lastItemAt.reset();
    _left.reset();
    if (_leftOpen.value()) _leftOpen.set(std::nullopt);
  } else {
    const auto person = _context.signedIn();
    if (!_owner && person) _owner = ownerOf(*person);
    if (person && _owner && person->id == _owner->id && !_left && previous && previous->lines != next->lines) {
      _lastItemAt = tillNow();
    }
  }
  if (previous) _keep(next);
  _cashbackFollowsShopping(next);
}

void BasketNotifier::_keep(const BasketPtr& basket) {
  if (!_services.store) return;
  const auto shiftId = _context.openShiftId();
  // Neither is waited for: the store keeps its writes in the order they were
  // made and reports its own failures.
  if (!basket->isEmpty() && shiftId) {
    auto saving = _services.store->save(basket, _left ? std::optional(_left->second) : std::nullopt, _lastItemAt,
                                        _left ? std::optional(_left->first) : std::nullopt, _owner, *shiftId,
                                        _owner ? std::optional(_owner->id) : std::nullopt);
  } else {
    auto clearing = _services.store->clear();
  }
}

void BasketNotifier::_onSignedInChanged() {
  const auto person = _context.signedIn();
  const std::optional<QString> id = person ? std::optional(person->id) : std::nullopt;
  if (std::exchange(_lastSignedInId, id) == id) return;
  if (person) {
    _signedIn(*person);
  } else {
    _signedOut();
  }
}

void BasketNotifier::_signedOut() {
  const std::optional<LeftHow> how = std::exchange(_leftHow, std::nullopt);
  if (_basket->isEmpty() || _left) return;
  _left = std::pair{tillNow(), how.value_or(LeftHow::lock)};
  _keep(_basket);
}

void BasketNotifier::_signedIn(const StaffMember& person) {
  if (_basket->isEmpty() || !_owner) return;
  if (person.id == _owner->id) {
    _left.reset();
    _leftOpen.set(std::nullopt);
    _keep(_basket);
    return;
  }
  // Someone else at the till without the owner signing out: the till was
  // restarted or the owner walked away signed in.
  if (!_left) _left = std::pair{tillNow(), LeftHow::restart};
  _leftOpen.set(LeftOpenSale{.owner = *_owner,
                             .startedAt = uuidV7Time(_basket->id),
                             .lastItemAt = _lastItemAt,
                             .leftAt = _left->first,
                             .leftHow = _left->second});
}

QCoro::Task<QList<QString>> BasketNotifier::restore() {
  if (!_basket->isEmpty() || !_services.store) co_return {};
  const auto shiftId = _context.openShiftId();
  if (!shiftId) co_return {};
  QPointer<BasketNotifier> self(this);
  const std::optional<SavedBasket> saved = co_await _services.store->read();
  if (!self || !saved) co_return {};
  if (saved->shiftId != *shiftId) {
    co_await _services.store->clear();
    co_return {};
  }
  // A crash between storing a sale and clearing its copy here must not bring
  // the paid sale back: the basket's id is the stored sale's id.
  if (saved->basket.is_object() && saved->basket.contains("id") && saved->basket["id"].is_string()) {
    const QString saleId = QString::fromStdString(saved->basket["id"].get<std::string>());
    if (co_await _services.sales->saleById(saleId)) {
      if (self) co_await _services.store->clear();
      co_return {};
    }
    if (!self) co_return {};
  }
  HeldBasket rebuilt = co_await _rebuild(saved->basket);
  if (!self) co_return {};
  BasketPtr basket = rebuilt.basket;
  std::int64_t cashback = 0;
  if (basket->cashbackChargeLineId) {
    try {
      cashback = co_await _context.cashbackOnTheMachine(*shiftId);
    } catch (...) {
      reportError(std::current_exception(), currentStack(),
                  QStringLiteral("card payment waiting, for a saved cashback"));
      cashback = 0;
    }
    if (!self) co_return {};
    if (cashback <= 0) {
      basket = basket->withoutCashbackCharge();
      if (basket->lines.empty() && _basket->isEmpty()) {
        co_await _services.store->clear();
        co_return rebuilt.missing;
      }
    }
  }
  // Items added while this was read win: the saved sale is then dropped.
  if (!_basket->isEmpty() || basket->isEmpty()) co_return rebuilt.missing;
  const std::optional<QString> ownerId = saved->owner ? std::optional(saved->owner->id) : saved->staffId;
  if (ownerId) {
    if (saved->owner) {
      _owner = saved->owner;
    } else {
      std::optional<QString> name;
      try {
        name = co_await _context.staffName(*ownerId);
      } catch (...) {
        reportError(std::current_exception(), currentStack(), QStringLiteral("name on a sale left open"));
      }
      if (!self || !_basket->isEmpty()) co_return rebuilt.missing;
      _owner = SaleOwner{*ownerId, name.value_or(QString()), 0};
    }
  }
  const std::optional<Instant> lastItemAt = saved->lastItemAt ? saved->lastItemAt : saved->savedAt;
  _lastItemAt = lastItemAt;
  const auto person = _context.signedIn();
  if (!ownerId || !person || person->id == *ownerId) {
    _left.reset();
  } else {
    const Instant at = saved->leftAt ? *saved->leftAt : saved->savedAt ? *saved->savedAt : tillNow();
    _left = std::pair{at, saved->leftHow.value_or(LeftHow::restart)};
  }
  _replace(_repricedNow(basket));
  if (cashback > 0) _context.setPaymentCashback(cashback);
  _lastItemAt = lastItemAt;
  if (person) _signedIn(*person);
  co_return rebuilt.missing;
}

QCoro::Task<> BasketNotifier::takeOverLeftOpen(std::optional<QString> approvedBy) {
  _refuseWhileBusy();
  if (!_leftOpen.value() || _basket->isEmpty()) co_return;
  const auto [person, shiftId] = _staffAndShift("Nobody signed in");
  const int count = _basket->itemCount();
  TillJournalEntry entry{.event = TillJournalEvent::recall,
                         .shiftId = shiftId,
                         .staffId = person.id,
                         .approvedBy = approvedBy,
                         .occurredAt = tillNow(),
                         .saleId = _basket->id,
                         .name = itemsName(count),
                         .quantityMilli = count * 1000LL,
                         .amountPence = _basket->totalPence(),
                         .reason = QStringLiteral("Sale left open"),
                         .leftBy = _owner ? std::optional(_owner->id) : std::nullopt};
  QPointer<BasketNotifier> self(this);
  {
    BusyScope busy(*this);
    co_await _services.sales->logJournal(entry);
  }
  if (!self) co_return;
  _owner = ownerOf(person);
  _left.reset();
  _lastItemAt = tillNow();
  _leftOpen.set(std::nullopt);
  // Age-restricted items are checked again by the person taking over.
  _replace(_repricedNow(_basket->copyWith({.clearAgeChecked = true})));
}

bool BasketNotifier::tendersTaken() const { return _context.tendersTaken(); }

QCoro::Task<> BasketNotifier::voidLeftOpen(std::optional<QString> approvedBy, QString reason,
                                           std::optional<QString> reasonId) {
  if (!_leftOpen.value()) co_return;
  if (tendersTaken()) throw TenderTakenException();
  const std::optional<QString> leftBy = _owner ? std::optional(_owner->id) : std::nullopt;
  co_await voidTransaction(approvedBy, reason, reasonId, leftBy);
}
