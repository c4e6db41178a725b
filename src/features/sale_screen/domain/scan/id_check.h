// Whether a product about to join the sale needs an ID check, and what the
// check asks: the minimum age, the age a person must clearly look to pass
// without ID, the tobacco rule (nobody born in 2009 or later), and what the
// check dialog shows of this product and the other restricted items already
// on the sale. What was checked on the sale lives in the basket.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

#include "features/sale/domain/basket.h"
#include "keelson/catalogue/product.h"

// One other restricted item on the sale, as the check dialog lists it.
struct RestrictedItem {
  QString name{};
  QString tag{};  // its category name, else "Tobacco" or the age and "+"

  bool operator==(const RestrictedItem&) const = default;
};

struct IdCheckPlan {
  std::optional<int> age{};      // none when the product has no age rule
  std::optional<int> lookAge{};  // none without an age
  bool ban = false;              // the tobacco rule applies
  bool askBan = false;           // the tobacco question is still to settle on this sale
  bool refusedAtOnce = false;    // tobacco was already refused on this sale
  bool needsDialog = false;

  // The dialog's inputs, filled only when it is needed.
  QString productName{};
  QString tag{};
  QList<QString> dateLines{};
  bool severalLines = false;
  QList<RestrictedItem> others{};  // strictest first

  bool operator==(const IdCheckPlan&) const = default;
};

// The age a person must look: margin plus base, raised to the next multiple of 5.
[[nodiscard]] int lookAgeFor(int margin, int baseAge);
// The minimum age a product asks (tobacco-rule products count as 18); 0 when none.
[[nodiscard]] int restrictionAge(const Product& product);

// `today` is the shop's date; `lookMargin` the shop's years added to the age.
[[nodiscard]] IdCheckPlan planIdCheck(const Product& product, const Basket& basket, bool wastage, QDate today,
                                      int lookMargin);
