// What a submitted code is, worked out in a fixed order: a catalogue product,
// a loyalty member code, a receipt, plainly no product code, a reduced-price
// label, a scale label, a switched-off product, an unknown barcode or words.
// The screen acts on the answer; this only asks the catalogue. The three
// catalogue look-ups each have 2 s before they count as failed.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/data/catalogue_repository.h"
#include "keelson/platform/clock.h"

struct LookUpContext {
  bool refundsOn = true;
  bool wastage = false;
  // The basket holds cashback while cashback may not be mixed with shopping.
  bool cashbackOnItsOwn = false;
  // Told each step's name as the look-up passes it.
  std::function<void(const QString&)> step{};
};

struct CodeLookUp {
  enum class Kind {
    product,           // sell `product` (with `label` when a scale label gave it), `pack` units per scan
    reduced,           // sell `reduction`'s product at the label's price
    member,            // a loyalty member code
    receipt,           // a receipt number or a receipt link
    cashbackOnItsOwn,  // selling is refused while cashback stands alone
    notAProduct,       // plainly no product code
    reductionEnded,
    reductionSoldOut,
    scaleLabelForQuickAdd,  // a label for an item the shop lacks: quick add may make it
    scaleLabelUnknown,
    scaleLabelMismatch,
    notForSale,      // `name` is switched off
    unknownBarcode,  // 8 to 14 digits that nothing matched
    unknownWords,    // words that nothing matched
    nothing,         // words too short to search, or that found something
    failed,          // a look-up failed or took too long: `phrase`, `fallback`, `error`
  };

  Kind kind = Kind::nothing;
  QString code{};  // the code matched (without an add-on when only that was known)
  std::optional<Product> product{};
  std::optional<ScaleLabel> label{};
  std::optional<ReducedLabel> reduction{};
  std::int64_t pack = 1;
  QString name{};
  QString phrase{};
  QString fallback{};
  std::exception_ptr error{};
  // The outcome code of the "scan" log entry: none for a sale, else the failure's.
  std::optional<QString> outcome{};
  // Whether this outcome writes a "scan" entry at all.
  bool logged = true;
  // The catalogue's time to find the product, for the scan statistics.
  std::optional<Millis> catalogueTime{};
};

inline constexpr Millis kLookUpLimit{2000};

QCoro::Task<CodeLookUp> lookUpCode(CatalogueRepository& catalogue, QString code, LookUpContext context);
