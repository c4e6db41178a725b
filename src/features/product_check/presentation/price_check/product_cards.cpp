#include "features/product_check/presentation/price_check/product_cards.h"

#include <QObject>

#include <utility>

#include "features/product_check/presentation/online_add/price_check_online_product.h"

namespace {

// The editing card's way back to the dialog it sits in, held by the card so
// that it lives exactly as long as the card does.
class CardHostLink final : public QObject, public PriceCheckProductHost {
 public:
  explicit CardHostLink(PriceCheckCardHost& host) : _host(host) {}

  void closeCheck() override { _host.closeCheck(); }
  // The product is written and the open sale told; the check is done.
  void productSaved(const Product& /*saved*/) override { _host.closeCheck(); }

 private:
  PriceCheckCardHost& _host;
};

// The online card's way back to the dialog, held by the card like the link above.
class OnlineHostLink final : public QObject, public PriceCheckOnlineHost {
 public:
  explicit OnlineHostLink(PriceCheckCardHost& host) : _host(host) {}

  void closeCheck() override { _host.closeCheck(); }
  // The dialog journals the check of the product now in the catalogue and closes.
  void onlineSaved(const OnlineProductSaved& saved) override { _host.savedFromOnline(saved.product); }

 private:
  PriceCheckCardHost& _host;
};

}  // namespace

PriceCheckCard EditingPriceCheckCards::ourProduct(OurProductShown shown, PriceCheckCardHost& host) {
  auto* link = new CardHostLink(host);
  PriceCheckProductInput input;
  input.product = std::move(shown.product);
  input.packNote = shown.saleNote.value_or(QString());
  input.scannedCode = shown.shownCode.value_or(QString());
  input.keyboardUp = shown.keyboardUp;
  PriceCheckProduct* card = makePriceCheckProduct(std::move(input), _services, *link, nullptr);
  link->setParent(card);
  return PriceCheckCard{card, QStringLiteral("Vantrel/ProductCheck/presentation/edit/PriceCheckProduct.qml")};
}

PriceCheckCard EditingPriceCheckCards::foundOnline(FoundOnlineShown shown, PriceCheckCardHost& host) {
  auto* link = new OnlineHostLink(host);
  PriceCheckOnlineProduct* card =
      makePriceCheckOnlineProduct(std::move(shown.code), std::move(shown.found), _services, *link, nullptr);
  link->setParent(card);
  card->setKeyboardUp(shown.keyboardUp);
  return PriceCheckCard{card, QStringLiteral("Vantrel/ProductCheck/presentation/online_add/PriceCheckOnlineProduct.qml")};
}

bool EditingPriceCheckCards::foundAgain(const PriceCheckCard& card, const FoundOnlineShown& shown) {
  auto* online = qobject_cast<PriceCheckOnlineProduct*>(card.controller);
  if (!online || online->code() != shown.code) return false;
  online->foundAgain(shown.found);
  return true;
}

void EditingPriceCheckCards::keyboardUp(const PriceCheckCard& card, bool up) {
  if (auto* ours = qobject_cast<PriceCheckProduct*>(card.controller)) ours->setKeyboardUp(up);
  if (auto* online = qobject_cast<PriceCheckOnlineProduct*>(card.controller)) online->setKeyboardUp(up);
}
