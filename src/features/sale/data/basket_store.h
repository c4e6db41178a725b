// The open sale kept on this PC, so that it survives a restart of the till and
// a sale left open by one member of staff is not quietly finished by another:
// one "open_basket" document of the device-local store, never synced, holding
// the basket, whose it is and how it was left. Nothing here fails towards the
// caller: a failure is reported, a save or clear leaves the document as it
// was, and a failed read gives none, so nothing is restored.
#pragma once

#include <QString>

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
  explicit BasketStore(LocalStore& store) : _store(store) {}

  // Replaces the document; "savedAt" is the till time now. The document is
  // handed to the store before the first wait, so saves and clears called
  // without waiting still land in the order they were called. The store
  // makes the document of a long sale off the screen's thread, and need not
  // write a save that a later save or clear replaced before its turn.
  QCoro::Task<> save(BasketPtr basket, std::optional<LeftHow> leftHow, std::optional<Instant> lastItemAt,
                     std::optional<Instant> leftAt, std::optional<SaleOwner> owner, QString shiftId,
                     std::optional<QString> staffId);
  // None when there is no document or it cannot be read. A time that is not
  // an ISO-8601 text reads as none without failing the read.
  QCoro::Task<std::optional<SavedBasket>> read();
  QCoro::Task<> clear();

 private:
  LocalStore& _store;
};
