#include "features/product_check/presentation/price_check/plain_cards.h"

#include <utility>

#include "features/product_check/domain/check_rules.h"
#include "keelson/format/money.h"

namespace {

const QString kNone = QStringLiteral("–");

}  // namespace

PlainProductCard::PlainProductCard(OurProductShown shown, PriceCheckCardHost& host, QObject* parent)
    : QObject(parent), _shown(std::move(shown)), _host(host) {}

QString PlainProductCard::price() const {
  const std::int64_t pence = _shown.product.pricePence.value_or(0);
  return pence > 0 ? formatPence(pence) : QStringLiteral("Open price");
}

QString PlainProductCard::barcode() const {
  const QString code = _shown.product.barcode.value_or(QString());
  return code.isEmpty() ? kNone : code;
}

QString PlainProductCard::plu() const {
  const QString code = _shown.product.pluCode.value_or(QString());
  return code.isEmpty() ? kNone : code;
}

QString PlainProductCard::lastChanged() const { return lastChangedWords(_shown.product).value_or(QString()); }

PlainFoundCard::PlainFoundCard(FoundOnlineShown shown, PriceCheckCardHost& host, QObject* parent)
    : QObject(parent), _shown(std::move(shown)), _host(host) {}

QString PlainFoundCard::name() const {
  const QString name = onlineName(_shown.found).trimmed();
  return name.isEmpty() ? QStringLiteral("Unnamed product") : name;
}

QString PlainFoundCard::price() const {
  const std::optional<std::int64_t> pence = _shown.found.startPence();
  return pence ? formatPence(*pence) : QStringLiteral("No online price");
}

QString PlainFoundCard::source() const {
  return _shown.found.catalogue == kCommunityCatalogue ? QStringLiteral("Community catalogue")
                                                       : QStringLiteral("Online catalogue");
}

PriceCheckCard PlainPriceCheckCards::ourProduct(OurProductShown shown, PriceCheckCardHost& host) {
  return PriceCheckCard{new PlainProductCard(std::move(shown), host),
                        QStringLiteral("Vantrel/ProductCheck/presentation/price_check/PlainProductCard.qml")};
}

PriceCheckCard PlainPriceCheckCards::foundOnline(FoundOnlineShown shown, PriceCheckCardHost& host) {
  return PriceCheckCard{new PlainFoundCard(std::move(shown), host),
                        QStringLiteral("Vantrel/ProductCheck/presentation/price_check/PlainFoundCard.qml")};
}
