/*
 * Makes the label and colours of each offer tag and the texts of the offer bars. Promotions and
 * limits are fixed, while the customer-type tags go through forType(), which joins the type's word
 * to a suffix and picks the colours.
 */
#include "keelson/widgets/offer_kind.h"

namespace {
constexpr QRgb kPromoRed = 0xFFC8102E;
constexpr QRgb kLimitRed = 0xFFB42318;
constexpr QRgb kPricePurple = 0xFF5B2C83;
constexpr QRgb kLoyaltyYellow = 0xFFFDD734;
constexpr QRgb kLoyaltyText = 0xFF5F5000;

// The match is exact and case-sensitive: "VIP" in capitals falls through to MEMBER, as does an
// empty type.
QString typeWord(const QString& type) {
  if (type == QLatin1String("vip")) return QStringLiteral("VIP");
  if (type == QLatin1String("colleague")) return QStringLiteral("COLLEAGUE");
  return QStringLiteral("MEMBER");
}

OfferKind forType(const QString& type, bool loyaltyMember, const QString& suffix, QRgb background) {
  const QString label = typeWord(type) + suffix;
  // Membership overrides the background passed in. For "vip" with the price suffix, a member gets
  // "PRK · VIP PRICE" on yellow, anyone else "VIP PRICE" in white on purple.
  if (loyaltyMember) {
    return {QStringLiteral("PRK · ") + label, QColor::fromRgba(kLoyaltyYellow), QColor::fromRgba(kLoyaltyText)};
  }
  return {label, QColor::fromRgba(background), QColor(Qt::white)};
}
}  // namespace

OfferKind OfferKind::promotion() { return {QStringLiteral("PROMO"), QColor::fromRgba(kPromoRed), QColor(Qt::white)}; }

OfferKind OfferKind::purchaseLimit() {
  return {QStringLiteral("LIMIT"), QColor::fromRgba(kLimitRed), QColor(Qt::white)};
}

OfferKind OfferKind::typePromo(const QString& type, bool loyaltyMember) {
  // The suffix carries its own leading space, because forType() joins the words without one.
  return forType(type, loyaltyMember, QStringLiteral(" PROMO"), kPromoRed);
}

OfferKind OfferKind::typePrice(const QString& type, bool loyaltyMember) {
  return forType(type, loyaltyMember, QStringLiteral(" PRICE"), kPricePurple);
}

QString limitBarText(const QString& productName, int limit) {
  return productName + QStringLiteral(": limited to ") + QString::number(limit) + QStringLiteral(" per transaction");
}

QString offerBarDealText(const QString& deal, const QString& detail) { return deal + QStringLiteral(" · ") + detail; }
