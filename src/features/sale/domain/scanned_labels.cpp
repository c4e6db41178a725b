/*
 * Reads the shop's printed labels by their fixed digit positions. Each reader checks length and
 * digits before it converts anything, and answers none, or the code unchanged, when the shape is
 * wrong.
 */
#include "features/sale/domain/scanned_labels.h"

#include "features/sale/domain/plu_rules.h"
#include "keelson/catalogue/sale_unit.h"

namespace {

// True for empty text, so callers check the length as well.
bool allDigits(const QString& text) {
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// Heavier units than this on one label are a misread, not a sale.
constexpr std::int64_t kMostScaleMilli = 10'000'000;

}  // namespace

QString withoutAddOn(const QString& code) {
  // 15 is 13 plus 2, and 18 is 13 plus 5.
  if ((code.size() == 15 || code.size() == 18) && allDigits(code)) return code.left(13);
  return code;
}

std::optional<ScaleLabel> readScaleLabel(const QString& code) {
  if (code.size() != 13 || !allDigits(code) || code.front() != u'2') return std::nullopt;
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += code.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
  // 2012345001503 sums to 37, so the check digit must be 3; it gives item 12345 and value 150. The
  // outer remainder turns 10 into 0.
  if ((10 - sum % 10) % 10 != code.at(12).digitValue()) return std::nullopt;
  return ScaleLabel{code, code.mid(2, 5), code.mid(7, 5).toInt()};
}

std::optional<ScaleSale> ScaleLabel::saleOf(const Product& product) const {
  if (product.saleUnit == SaleUnit::each) return ScaleSale{.pricePence = value};
  // A value of 1500 is 1500 thousandths of a kilogram, but 1,500,000 thousandths of a gram
  // product.
  const std::int64_t milli = decimalsOf(product.saleUnit) == 3 ? std::int64_t(value) : std::int64_t(value) * 1000;
  if (milli > kMostScaleMilli) return std::nullopt;
  return ScaleSale{.milli = milli};
}

QList<QString> ScaleLabel::pluCodes() const { return PluRules::writtenAs(itemCode); }

std::optional<std::int64_t> reducedLabelNumber(const QString& code, const QString& prefix) {
  const QString label = code.trimmed().toUpper();
  const QString start = prefix.toUpper();
  if (!label.startsWith(start)) return std::nullopt;
  const QString digits = label.mid(start.size());
  // Nine digits at most, so the conversion cannot overflow.
  if (digits.size() < 6 || digits.size() > 9 || !allDigits(digits)) return std::nullopt;
  return digits.toLongLong();
}
