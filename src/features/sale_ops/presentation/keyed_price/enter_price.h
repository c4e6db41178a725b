// Prices keyed at the till for products that reach the sale without one: who
// may key a price, the keypad that asks it, putting it on a line that waits
// for it, and remembering it for the rest of the shop day so that the next
// scan of the same barcode is priced by itself.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "keelson/catalogue/product.h"

class BasketNotifier;
class CatalogueRepository;
class QQuickItem;

struct KeyedPriceServices {
  // The screen the keypad opens over; the questions stop quietly once it is gone.
  QQuickItem* over = nullptr;
  // Must outlive every question.
  BasketNotifier* basket = nullptr;
  std::shared_ptr<CatalogueRepository> catalogue{};
  std::function<std::optional<StaffMember>()> signedIn{};
  // With nobody signed in: whether someone approves keying a price (the
  // approval dialog for the enter-price action). None refuses.
  std::function<QCoro::Task<bool>()> approveEnterPrice{};
  // The screen's warning toast.
  std::function<void(const QString&)> warn{};
};

inline const QString kSaleTooBig = QStringLiteral("That sale is too big. Take something off, or sell it in two.");

// True at once for a signed-in member of staff; otherwise the approval decides.
QCoro::Task<bool> mayEnterPrice(const KeyedPriceServices& services);
// The price keyed for the product in pence (1 to 999,999), or none when not
// allowed, closed or the screen went.
QCoro::Task<std::optional<std::int64_t>> askNewPrice(KeyedPriceServices services, Product product);
// Asks and sets the price of a line waiting for one.
QCoro::Task<> askLinePrice(KeyedPriceServices services, QString lineId);
// Keeps the price for the rest of the shop day when someone is signed in, the
// price is above 0, the product has no price of its own, is no department
// item and has a barcode. A failure is reported and otherwise ignored.
QCoro::Task<> keepPriceForToday(KeyedPriceServices services, Product product, std::int64_t pence);
