// What the till can say about a barcode the shop lacks, one answer at a time:
// nothing, one of the shop's own cloud products, or product details found
// online or in the till's own copies; and the rules for judging and merging
// such details.
#pragma once

#include <cstdint>
#include <variant>

#include "features/sale/domain/online_price.h"
#include "keelson/catalogue/product.h"

// Nothing is known. `unanswered` when the backend could not be asked or did
// not answer; false when it said it knows nothing, or was rightly not asked.
struct FillInNothing {
  bool unanswered = false;
  bool operator==(const FillInNothing&) const = default;
};

// The shop's cloud catalogue holds the product; its rows are on the till already.
struct FillInOurs {
  Product product{};
  std::int64_t packQty = 1;
  bool operator==(const FillInOurs&) const = default;
};

// Details that carry a price or came from the backend.
struct FillInOnline {
  FoundOnline found{};
  bool operator==(const FillInOnline&) const = default;
};

// Details from the till's own copies, without an online price.
struct FillInLocal {
  FoundOnline found{};
  bool operator==(const FillInLocal&) const = default;
};

using FillIn = std::variant<FillInNothing, FillInOurs, FillInOnline, FillInLocal>;

// Details good enough to add the product from: a category (id or name), a
// VAT rate and, unless it is sold by weight, a price to propose.
bool isComplete(const FoundOnline& found);

// The backend's details with their gaps filled from the till's own: the name
// when the backend's is blank; brand name, size, VAT rate and minimum age when
// the backend has none; sold by weight when either says so. Everything else
// is the backend's alone.
FoundOnline fillGaps(const FoundOnline& backend, const FoundOnline& local);
