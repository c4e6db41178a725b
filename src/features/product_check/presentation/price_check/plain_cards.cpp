/*
 * Turns details found online into display text and passes the card's taps to its host.
 */
#include "features/product_check/presentation/price_check/plain_cards.h"

#include <utility>

#include "features/product_check/domain/check_rules.h"
#include "keelson/format/money.h"

PlainFoundCard::PlainFoundCard(FoundOnlineShown shown, PriceCheckCardHost& host, QObject* parent)
    : QObject(parent), _shown(std::move(shown)), _host(host) {}

QString PlainFoundCard::name() const {
  const QString name = onlineName(_shown.found).trimmed();
  return name.isEmpty() ? QStringLiteral("Unnamed product") : name;
}

// Only a missing price gives the fallback words; 0 pence is still formatted as a price.
QString PlainFoundCard::price() const {
  const std::optional<std::int64_t> pence = _shown.found.startPence();
  return pence ? formatPence(*pence) : QStringLiteral("No online price");
}

// Details that name no catalogue count as the online one.
QString PlainFoundCard::source() const {
  return _shown.found.catalogue == kCommunityCatalogue ? QStringLiteral("Community catalogue")
                                                       : QStringLiteral("Online catalogue");
}

// The object is made without a parent; the dialog's remakeCard() takes ownership.
PriceCheckCard plainFoundCard(FoundOnlineShown shown, PriceCheckCardHost& host) {
  return PriceCheckCard{new PlainFoundCard(std::move(shown), host),
                        QStringLiteral("Vantrel/ProductCheck/presentation/price_check/PlainFoundCard.qml")};
}
