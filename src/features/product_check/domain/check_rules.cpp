#include "features/product_check/domain/check_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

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
  const QString code = codeForPercent(percent);
  for (const TaxRate& rate : rates) {
    if (rate.code == code) return rate;
  }
  for (const TaxRate& rate : rates) {
    if (rate.rateBp / 100 == percent) return rate;
  }
  return std::nullopt;
}

QString percentText(int basisPoints) {
  if (basisPoints % 100 == 0) return QString::number(basisPoints / 100);
  QString text = QString::number(basisPoints / 100.0, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  return text;
}

}  // namespace

QString nameKey(const QString& text) {
  static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
  return text.toLower().remove(others);
}

QString onlineName(const FoundOnline& details) {
  Product shown;
  shown.name = details.name;
  shown.brandName = details.brandName;
  return shown.displayName();
}

QString ageText(const std::optional<int>& minAge, bool bornBan) {
  if (bornBan) return QStringLiteral("Decline 09");
  if (!minAge) return QStringLiteral("None");
  if (*minAge < 18) return QString::number(*minAge) + QLatin1Char('+');
  return QStringLiteral("Challenge 25");
}

QString vatShort(const std::optional<TaxRate>& rate, int percent) {
  if (!rate) return QString::number(percent) + QLatin1Char('%');
  if (rate->code == QLatin1String("exempt")) return rate->name;
  return percentText(rate->rateBp) + QLatin1Char('%');
}

std::optional<QString> productVatId(const Product& product, const QList<TaxRate>& rates) {
  if (product.taxRateId) return product.taxRateId;
  if (const std::optional<TaxRate> rate = rateForPercent(product.vatRate, rates)) return rate->id;
  return std::nullopt;
}

std::optional<TaxRate> categoryTax(const Department& category, const QList<TaxRate>& rates) {
  if (category.taxRateId) {
    for (const TaxRate& rate : rates) {
      if (rate.id == *category.taxRateId) return rate;
    }
  }
  return rateForPercent(category.vatRate, rates);
}

std::optional<int> ownAge(const Product& product) {
  if (!product.ageRestricted) return std::nullopt;
  return product.minAge.value_or(18);
}

std::optional<Department> shopCategoryFor(const FoundOnline* details, const QList<Department>& departments) {
  if (!details) return std::nullopt;
  const bool nested =
      std::any_of(departments.begin(), departments.end(), [](const Department& d) { return d.parentId.has_value(); });
  QList<Department> candidates;
  for (const Department& department : departments) {
    if (!department.active || department.deleted || department.isTag) continue;
    if (nested && !department.parentId) continue;
    candidates << department;
  }
  if (details->categoryId) {
    for (const Department& candidate : candidates) {
      if (candidate.id == *details->categoryId) return candidate;
    }
  }
  // Only the found name is trimmed: spaces inside a name must match.
  const QString wanted = details->categoryName.value_or(QString()).trimmed().toLower();
  if (wanted.isEmpty()) return std::nullopt;
  for (const Department& candidate : candidates) {
    if (candidate.name.toLower() == wanted) return candidate;
  }
  return std::nullopt;
}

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

bool detailUsed(const Product& product, const FoundOnline& details, const QList<TaxRate>& rates) {
  if (!details.vatRate) return true;
  if (product.vatRate != *details.vatRate) return false;
  if (details.taxRateId) return productVatId(product, rates) == details.taxRateId;
  return true;
}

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
  if (editing.product.minAge == age && editing.product.bornBan == bornBan) return std::nullopt;
  const bool follows = category && category->minAge == age && category->bornBan == bornBan;
  ProductEdit edit;
  edit.productId = editing.product.id;
  edit.age = AgeRule{bornBan, follows, age};
  return edit;
}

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
