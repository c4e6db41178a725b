// The found view's cards on a running till: our own product opens in its
// editing card, which saves through the till's services and closes the
// check once saved; a product found online opens in the form that adds it
// to the shop's catalogue, after which the check is journalled and closes.
#pragma once

#include <utility>

#include "features/product_check/presentation/edit/price_check_product.h"
#include "features/product_check/presentation/price_check/price_check_dialog.h"

class EditingPriceCheckCards final : public PriceCheckCards {
 public:
  explicit EditingPriceCheckCards(PriceCheckProductServices services) : _services(std::move(services)) {}

  PriceCheckCard ourProduct(OurProductShown shown, PriceCheckCardHost& host) override;
  PriceCheckCard foundOnline(FoundOnlineShown shown, PriceCheckCardHost& host) override;
  bool foundAgain(const PriceCheckCard& card, const FoundOnlineShown& shown) override;
  void keyboardUp(const PriceCheckCard& card, bool up) override;

 private:
  PriceCheckProductServices _services;
};
