// Prices keyed at the till for products that reach the sale without one: who
// may key a price, the keypad that asks it, putting it on a line that waits
// for it, and remembering it for the rest of the shop day so that the next
// scan of the same barcode is priced by itself.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "keelson/catalogue/product.h"

class BasketNotifier;
class CatalogueRepository;
class QQuickItem;

// Who keys a price: the member of staff signed in does so without asking
// anyone; with nobody signed in, someone must approve it.
class PriceKeyers {
 public:
  virtual ~PriceKeyers() = default;
  [[nodiscard]] virtual std::optional<StaffMember> signedIn() const = 0;
  // Whether someone approves keying a price (the approval of the enter-price
  // action); false when nobody did.
  virtual QCoro::Task<bool> approveEnterPrice() = 0;
  // Whether a price `person` keyed may stand for the rest of the shop day.
  [[nodiscard]] virtual bool mayKeepPriceForToday(const StaffMember& person) const = 0;
};

// The warning toast of the screen the price is keyed on.
class PriceWarnings {
 public:
  virtual ~PriceWarnings() = default;
  virtual void warn(const QString& message) = 0;
};

// What the keyed-price questions reach; each must outlive every question.
struct KeyedPriceServices {
  BasketNotifier& basket;
  CatalogueRepository& catalogue;
  PriceKeyers& keyers;
  PriceWarnings& warnings;
};

inline const QString kSaleTooBig = QStringLiteral("That sale is too big. Take something off, or sell it in two.");

// True at once for a signed-in member of staff; otherwise the approval decides.
QCoro::Task<bool> mayEnterPrice(PriceKeyers& keyers);
// The price keyed for the product in pence (1 to 999,999) on the keypad over
// `over`, or none when not allowed, closed or the screen went.
QCoro::Task<std::optional<std::int64_t>> askNewPrice(PriceKeyers& keyers, QQuickItem* over, Product product);
// Asks over `over` and sets the price of a line waiting for one. The questions
// stop quietly once the screen is gone.
QCoro::Task<> askLinePrice(KeyedPriceServices services, QQuickItem* over, QString lineId);
// Keeps the price for the rest of the shop day when someone is signed in who
// may keep it, the price is above 0, the product has no price of its own, is
// no department item and has a barcode. A failure is reported and otherwise
// ignored.
QCoro::Task<> keepPriceForToday(KeyedPriceServices services, Product product, std::int64_t pence);
