// The open sale kept on this PC, so that it survives a restart of the till and
// a sale left open by one member of staff is not quietly finished by another:
// one "open_basket" document of the device-local store, never synced, holding
// the basket, whose it is and how it was left. Nothing here fails towards the
// caller: a failure is reported, a save or clear leaves the document as it
// was, and a failed read gives none, so nothing is restored.
#pragma once

#include <QFuture>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/left_open_sale.h"
#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"
#include "keelson/storage/local_store.h"

// The open basket as read back.
struct SavedBasket {
  QString shiftId{};
  std::optional<QString> staffId{};
  std::optional<SaleOwner> owner{};
  std::optional<Instant> savedAt{};
  std::optional<Instant> lastItemAt{};
  std::optional<Instant> leftAt{};
  std::optional<LeftHow> leftHow{};
  OrderedJson basket{};  // the held-sale document of the basket

  bool operator==(const SavedBasket&) const = default;
};

class BasketStore {
 public:
  explicit BasketStore(LocalStore& store) : _turns(std::make_shared<Turns>()), _store(store) {}
  BasketStore(const BasketStore&) = delete;
  BasketStore& operator=(const BasketStore&) = delete;
  // Operations still waiting for their turn or their document end without
  // touching the device store.
  ~BasketStore() { _turns->gone = true; }

  // Replaces the document; "savedAt" is the till time now. Saves and clears
  // called without waiting land in the order they were called: each takes
  // its turn before its first wait. The document of a long sale is made on a
  // worker when its turn comes, and a save whose turn comes after a later
  // save or clear was asked for writes nothing, as that one replaces it whole.
  QCoro::Task<> save(BasketPtr basket, std::optional<LeftHow> leftHow, std::optional<Instant> lastItemAt,
                     std::optional<Instant> leftAt, std::optional<SaleOwner> owner, QString shiftId,
                     std::optional<QString> staffId);
  // None when there is no document or it cannot be read. A time that is not
  // an ISO-8601 text reads as none without failing the read. It waits for
  // the saves and clears asked for before it.
  QCoro::Task<std::optional<SavedBasket>> read();
  QCoro::Task<> clear();

 private:
  // Shared with the operations under way, which may outlive the store's owner.
  struct Turns {
    // The completion of the save or clear asked for last.
    QFuture<void> last;
    // Saves and clears asked for so far.
    std::uint64_t asked = 0;
    bool gone = false;
  };

  std::shared_ptr<Turns> _turns;
  LocalStore& _store;
};
