/*
 * Builds the whole ID check as plain data from the product, the basket and the date, changing none
 * of them. The age and look age are settled first, then the basket's earlier checks decide whether
 * a dialog is needed, and only then are its texts gathered.
 */
#include "features/sale_screen/domain/scan/id_check.h"

#include <QSet>

#include <algorithm>

#include "features/sale/domain/age_check.h"

// Whole-number division rounds up: 10 + 18 = 28 gives 32 / 5 = 6, so 30. An exact multiple stays,
// as 7 + 18 gives 25.
int lookAgeFor(int margin, int baseAge) { return (margin + baseAge + 4) / 5 * 5; }

int restrictionAge(const Product& product) {
  int age = product.ageRestricted ? product.minAge.value_or(18) : 0;
  if (product.bornBan) age = std::max(age, 18);
  return age;
}

namespace {

QString tagOf(const Product& product, int age, bool ban) {
  if (product.categoryName && !product.categoryName->isEmpty()) return *product.categoryName;
  if (ban) return QStringLiteral("Tobacco");
  return QStringLiteral("%1+").arg(age);
}

std::pair<QString, QString> dateLineOf(const Product& product, int age, bool ban, QDate today) {
  return {ageKind(age, ban, product.categoryName), ban ? tobaccoDateLine() : ageDateLine(today, age)};
}

}  // namespace

IdCheckPlan planIdCheck(const Product& product, const Basket& basket, bool wastage, QDate today, int lookMargin) {
  IdCheckPlan plan;
  // Wastage lifts the tobacco rule, but an age-restricted product still gets its ages in the plan,
  // without a dialog.
  plan.ban = product.bornBan && !wastage;
  if (plan.ban) {
    plan.age = 18;
  } else if (product.ageRestricted) {
    plan.age = product.minAge.value_or(18);
  }
  if (!plan.age) return plan;
  plan.lookAge = lookAgeFor(lookMargin, plan.ban ? youngestTobaccoAge(today) : *plan.age);

  if (plan.ban && basket.bornBanRefusedNow()) {
    plan.refusedAtOnce = true;
    return plan;
  }
  plan.askBan = plan.ban && !basket.bornBanCheckDone(*plan.lookAge);
  // An open tobacco question forces the dialog even if the basket's ordinary age check is already
  // done.
  if (wastage || (!plan.askBan && basket.ageCheckDoneFor(*plan.age, plan.lookAge))) return plan;

  plan.needsDialog = true;
  plan.productName = product.displayName();
  plan.tag = tagOf(product, *plan.age, plan.ban);

  QList<Product> others;
  // Starting with this product's id keeps it out of the list of others, and a product on several
  // lines is listed once.
  QSet<QString> seen{product.id};
  for (const BasketLinePtr& line : basket.liveLines()) {
    const Product& other = line->product;
    if (seen.contains(other.id) || (!other.ageRestricted && !other.bornBan)) continue;
    seen.insert(other.id);
    others << other;
  }
  // The stable sort keeps basket order among products of equal age.
  std::stable_sort(others.begin(), others.end(),
                   [](const Product& a, const Product& b) { return restrictionAge(a) > restrictionAge(b); });

  QList<std::pair<QString, QString>> lines{dateLineOf(product, *plan.age, plan.ban, today)};
  for (const Product& other : others) {
    const int age = restrictionAge(other);
    lines << dateLineOf(other, age, other.bornBan, today);
    plan.others << RestrictedItem{other.displayName(), tagOf(other, age, other.bornBan)};
  }
  plan.dateLines = ageDateLines(lines);
  plan.severalLines = plan.dateLines.size() > 1;
  return plan;
}
