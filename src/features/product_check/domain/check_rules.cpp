/*
 * Compares a product of the shop with details found elsewhere and works out the edits that would
 * bring them together. Lookups come first: shopCategoryFor and onlineTax map found values to the
 * shop's own lists. vatFrom and idCheckFrom pass such results to vatChoice and idCheckChoice,
 * which return an edit or none when nothing would change. Edits are only returned, so the caller
 * has to apply one before asking for the next that depends on it. Each edit also records whether
 * the value follows the product's category.
 */
#include "features/product_check/domain/check_rules.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

#include "keelson/format/shop_time.h"

namespace {

// The pointer leads into the given list and must not outlive it; null when the id is not there.
const Department* departmentWithId(const QList<Department>& departments, const QString& id) {
  for (const Department& department : departments) {
    if (department.id == id) return &department;
  }
  return nullptr;
}

QString codeForPercent(int percent) {
  if (percent == 20) return QStringLiteral("std");
  if (percent == 5) return QStringLiteral("reduced");
  return QStringLiteral("zero");
}

// The rate coded for the percent, else a rate of that percent.
std::optional<TaxRate> rateForPercent(int percent, const QList<TaxRate>& rates) {
  // The code is tried over the whole list before any percent, so a rate with the expected code
  // wins even if a rate of the same percent stands earlier.
  const QString code = codeForPercent(percent);
  for (const TaxRate& rate : rates) {
    if (rate.code == code) return rate;
  }
  for (const TaxRate& rate : rates) {
    // Whole-number division drops the fraction: 1250 basis points match 12 percent. Among several
    // matches the first in the list wins.
    if (rate.rateBp / 100 == percent) return rate;
  }
  return std::nullopt;
}

QString percentText(int basisPoints) {
  if (basisPoints % 100 == 0) return QString::number(basisPoints / 100);
  // 1750 becomes "17.50" and then "17.5". Whole percents have returned already, so trimming zeros
  // never leaves a bare decimal point.
  QString text = QString::number(basisPoints / 100.0, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  return text;
}

}  // namespace

// Lower-casing must come first, because the pattern would remove capitals. Accented letters go
// too: "Café 2" becomes "caf2". The key is for comparing and not for display.
QString nameKey(const QString& text) {
  static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
  return text.toLower().remove(others);
}

// Fills a throwaway Product so that the brand and name are joined by the same displayName the
// shop's products use.
QString onlineName(const FoundOnline& details) {
  Product shown;
  shown.name = details.name;
  shown.brandName = details.brandName;
  return shown.displayName();
}

// The ban is tested first and hides the age, whatever it is.
QString ageText(const std::optional<int>& minAge, bool bornBan) {
  if (bornBan) return QStringLiteral("Decline 09");
  if (!minAge) return QStringLiteral("None");
  if (*minAge < 18) return QString::number(*minAge) + QLatin1Char('+');
  return QStringLiteral("Challenge 25");
}

// The given percent is used only when no rate was matched. A matched rate can show a fraction, so
// 1250 basis points read "12.5%".
QString vatShort(const std::optional<TaxRate>& rate, int percent) {
  if (!rate) return QString::number(percent) + QLatin1Char('%');
  if (rate->code == QLatin1String("exempt")) return rate->name;
  return percentText(rate->rateBp) + QLatin1Char('%');
}

// A stored id is returned as it is, without a look in the list; the percent serves only products
// that have no id.
std::optional<QString> productVatId(const Product& product, const QList<TaxRate>& rates) {
  if (product.taxRateId) return product.taxRateId;
  if (const std::optional<TaxRate> rate = rateForPercent(product.vatRate, rates)) return rate->id;
  return std::nullopt;
}

// An id that is not in the list falls through to the percent, unlike in productVatId.
std::optional<TaxRate> categoryTax(const Department& category, const QList<TaxRate>& rates) {
  if (category.taxRateId) {
    for (const TaxRate& rate : rates) {
      if (rate.id == *category.taxRateId) return rate;
    }
  }
  return rateForPercent(category.vatRate, rates);
}

// The restriction flag decides: a minimum age on a product that is not age restricted is ignored.
std::optional<int> ownAge(const Product& product) {
  if (!product.ageRestricted) return std::nullopt;
  return product.minAge.value_or(18);
}

std::optional<Department> shopCategoryFor(const FoundOnline* details, const QList<Department>& departments) {
  if (!details) return std::nullopt;
  // One department with a parent is enough to make the shop nested. Top-level entries are then no
  // candidates; in a flat shop they are the only ones.
  const bool nested =
      std::any_of(departments.begin(), departments.end(), [](const Department& d) { return d.parentId.has_value(); });
  QList<Department> candidates;
  for (const Department& department : departments) {
    if (!department.active || department.deleted || department.isTag) continue;
    if (nested && !department.parentId) continue;
    candidates << department;
  }
  // An id match wins over any name match. An id the candidates lack is no failure: the name is
  // tried next.
  if (details->categoryId) {
    for (const Department& candidate : candidates) {
      if (candidate.id == *details->categoryId) return candidate;
    }
  }
  // Only the found name is trimmed: spaces inside a name must match.
  const QString wanted = details->categoryName.value_or(QString()).trimmed().toLower();
  // Without this stop, a find with no category name could match a category whose name is blank.
  if (wanted.isEmpty()) return std::nullopt;
  for (const Department& candidate : candidates) {
    if (candidate.name.toLower() == wanted) return candidate;
  }
  return std::nullopt;
}

// The id goes first because two rates can share a percent, and only the id tells them apart. Here
// the percent is matched directly, without the rate codes.
std::optional<TaxRate> onlineTax(const FoundOnline& details, const QList<TaxRate>& rates) {
  if (details.taxRateId) {
    for (const TaxRate& rate : rates) {
      if (rate.id == *details.taxRateId) return rate;
    }
  }
  if (details.vatRate) {
    for (const TaxRate& rate : rates) {
      if (rate.rateBp / 100 == *details.vatRate) return rate;
    }
  }
  return std::nullopt;
}

// With no found rate there is nothing to take, so it counts as used. Equal percents are not enough
// when a tax-rate id was found: the ids must agree as well.
bool detailUsed(const Product& product, const FoundOnline& details, const QList<TaxRate>& rates) {
  if (!details.vatRate) return true;
  if (product.vatRate != *details.vatRate) return false;
  if (details.taxRateId) return productVatId(product, rates) == details.taxRateId;
  return true;
}

// The category may be null; the edit then never follows it. When the rate is the category's own,
// the category's percent is used, otherwise the rate's: 2000 basis points give 20.
std::optional<ProductEdit> vatChoice(const EditableProduct& editing, const TaxRate& rate, const Department* category,
                                     const QList<TaxRate>& rates) {
  if (productVatId(editing.product, rates) == rate.id) return std::nullopt;
  const std::optional<TaxRate> ofCategory = category ? categoryTax(*category, rates) : std::nullopt;
  const bool follows = ofCategory && ofCategory->id == rate.id;
  ProductEdit edit;
  edit.productId = editing.product.id;
  edit.vat = VatChoice{follows, follows ? category->vatRate : rate.rateBp / 100, rate.id};
  return edit;
}

std::optional<ProductEdit> idCheckChoice(const EditableProduct& editing, const std::optional<int>& age,
                                         const Department* category, bool bornBan) {
  // Both the age and the ban must already match. At the same age, a change of the ban alone still
  // makes an edit.
  if (ownAge(editing.product) == age && editing.product.bornBan == bornBan) return std::nullopt;
  // Following needs the same age and the same ban. Age 18 with the ban in a category of 18 without
  // it becomes the product's own rule.
  const bool follows = category && category->minAge == age && category->bornBan == bornBan;
  ProductEdit edit;
  edit.productId = editing.product.id;
  edit.age = AgeRule{bornBan, follows, age};
  return edit;
}

// Equal ages end it here, before the ban is looked at. The ban comes from the product's present
// category and only at the same age: category 18 with the ban and found 18 gives the ban, found 16
// does not.
std::optional<ProductEdit> idCheckFrom(const FoundOnline& details, const EditableProduct& editing,
                                       const QList<Department>& departments) {
  if (ownAge(editing.product) == details.minAge) return std::nullopt;
  const Department* category = departmentWithId(departments, editing.product.departmentId);
  const bool bornBan = category && category->bornBan && category->minAge == details.minAge;
  return idCheckChoice(editing, details.minAge, category, bornBan);
}

std::optional<ProductEdit> vatFrom(const FoundOnline& details, const EditableProduct& editing,
                                   const QList<Department>& departments, const QList<TaxRate>& rates) {
  const std::optional<TaxRate> rate = onlineTax(details, rates);
  if (!rate) return std::nullopt;
  return vatChoice(editing, *rate, departmentWithId(departments, editing.product.departmentId), rates);
}

// A product at 16 accepts a category at 18 but not one at 12. A product with the ban also needs
// the category to have it, even when the category's age is higher.
bool categoryCheckHolds(const std::optional<int>& categoryAge, bool categoryBornBan, const Product& product) {
  if (!categoryAge) return false;
  const int productAge = ownAge(product).value_or(0);
  if (*categoryAge < productAge) return false;
  return categoryBornBan || !product.bornBan;
}

// Example: a product with its own check at 18 moves into a category at 16. The category's check
// does not hold, so the edit has no age part and leaves the 18 alone.
std::optional<ProductEdit> categoryChoice(const EditableProduct& editing, const Department& category,
                                          const QList<TaxRate>& rates) {
  if (editing.product.departmentId == category.id) return std::nullopt;
  ProductEdit edit;
  edit.productId = editing.product.id;
  edit.departmentId = category.id;
  // A VAT rate chosen apart from the category leaves the VAT part of the edit unset. One that
  // follows gets the new category's percent, even if no tax rate in the list matches it.
  if (editing.vatFollowsCategory) {
    const std::optional<TaxRate> rate = categoryTax(category, rates);
    edit.vat = VatChoice{true, category.vatRate, rate ? std::optional<QString>(rate->id) : std::nullopt};
  }
  // A product with its own ID check keeps it unless the new category's is at least as strict.
  if (editing.ageFollowsCategory || categoryCheckHolds(category.minAge, category.bornBan, editing.product))
    edit.age = AgeRule{category.bornBan, true, category.minAge};
  return edit;
}

// Looks up exactly one level. A top-level entry has nothing above it, and a parent that has a
// parent itself is not top level, so both give none.
std::optional<Department> departmentOf(const QList<Department>& departments, const QString& categoryId) {
  const Department* category = departmentWithId(departments, categoryId);
  if (!category || !category->parentId) return std::nullopt;
  for (const Department& department : departments) {
    if (department.id == *category->parentId) {
      if (department.parentId) return std::nullopt;
      return department;
    }
  }
  return std::nullopt;
}

std::optional<QString> lastChangedWords(const Product& product) {
  if (!product.priceChangedAt) return std::nullopt;
  const QString date =
      QLocale().toString(shopTime(*product.priceChangedAt).toQDateTime(), QStringLiteral("d MMM yyyy, HH:mm"));
  // A name of only spaces counts as missing, which drops the "by" part.
  const QString by = product.priceChangedBy.value_or(QString()).trimmed();
  if (by.isEmpty()) return QStringLiteral("Last changed ") + date;
  return QStringLiteral("Last changed ") + date + QStringLiteral(" by ") + by;
}

QString notForSaleWords(const QString& name) { return name + QStringLiteral(" isn’t for sale right now. Ask a manager."); }
