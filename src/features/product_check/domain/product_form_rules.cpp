/*
 * Works out what each box of the product form holds after a change. Most rules strip the text to
 * its digits and build the shown form again from those, so signs and points already in the box do
 * no harm. The price rules read the digits as pence, or as thousandths per 100 g.
 */
#include "features/product_check/domain/product_form_rules.h"

#include <QRegularExpression>

#include "features/sale/domain/scan_classification.h"
#include "keelson/format/money.h"

namespace {

constexpr int kBarcodeLength = 18;
constexpr int kPluDigits = 6;
constexpr int kPriceDigits = 6;
constexpr int kPer100gDigits = 8;

// Only 0 to 9 pass, not the digits of other scripts: "1.20" gives "120".
QString digitsOf(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  return digits;
}

// The last digit stays even when it is 0, so "007" gives "7" and "000" gives "0".
QString withoutLeadingZeros(QString digits) {
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  return digits;
}

}  // namespace

QString barcodeFormatted(const QString& text) {
  // Repeats are collapsed before the cut; 13 digits scanned twice make 26, and cutting first would
  // leave a broken second copy.
  return collapseRepeatedScan(digitsOf(text)).left(kBarcodeLength);
}

QString pluFormatted(const QString& text) { return digitsOf(text).left(kPluDigits); }

bool stockHasDecimals(SaleUnit unit) { return decimalsOf(unit) > 0; }

QString stockCountFormatted(const QString& previous, const QString& typed, SaleUnit unit) {
  if (!stockHasDecimals(unit)) return digitsOf(typed).left(kPluDigits);
  // Digits are optional on both sides of the point, so half-typed texts such as "12." get through.
  static const QRegularExpression shape(QStringLiteral("^\\d{0,6}(\\.\\d{0,3})?$"));
  return shape.match(typed).hasMatch() ? typed : previous;
}

QString stockSuffix(SaleUnit unit) { return unit == SaleUnit::each ? QStringLiteral("units") : unitWord(unit); }

QString per100gFromDigits(const QString& text) {
  QString digits = digitsOf(text);
  while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  if (digits.isEmpty()) return {};
  // Padding to four leaves a digit before the point: "5" becomes "0005", shown as 0.005.
  digits = digits.left(kPer100gDigits).rightJustified(4, QLatin1Char('0'));
  return digits.chopped(3) + QLatin1Char('.') + digits.right(3);
}

QString priceDigitsFormatted(const QString& previous, const QString& typed, bool per100g) {
  const QString digits = withoutLeadingZeros(digitsOf(typed));
  // A seventh digit is refused, not cut off, so the price shown stays put.
  if (digits.size() > kPriceDigits) return previous;
  // A lone 0 is no price either.
  if (digits.isEmpty() || digits == QLatin1String("0")) return {};
  return per100g ? per100gFromDigits(digits) : moneyFromDigits(digits);
}

// 1.20 has the digits 120 and becomes 0.120 per 100 g.
QString priceReformatted(const QString& text, bool per100g) {
  const QString digits = withoutLeadingZeros(digitsOf(text));
  if (digits.isEmpty() || digits == QLatin1String("0")) return {};
  return per100g ? per100gFromDigits(digits) : moneyFromDigits(digits);
}

std::optional<QString> takenPriceText(std::int64_t pence) {
  if (pence < 1) return std::nullopt;
  const QString digits = QString::number(pence);
  // 999999 pence is the most that passes.
  if (digits.size() > kPriceDigits) return std::nullopt;
  return moneyFromDigits(digits);
}

bool priceMissing(const QString& text) {
  static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
  // "0.00" counts as missing, as does an empty box.
  return !nonZero.match(text).hasMatch();
}

bool effectivelyReadOnly(bool readOnly, bool locked, bool guarded, bool editable) {
  return readOnly || locked || (guarded && !editable);
}
