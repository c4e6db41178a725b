/*
 * Puts products into the basket after the refusals, ID check, price and weight they need.
 * addProduct() does the refusals and the ID check, then hands over to _addChecked(), which settles
 * price and quantity and calls the basket. sellAgain() brings back a voided line, and
 * productCheckOnSale() repeats ID checks when a product's rules became stricter. Each wait may
 * outlast this object, so a QPointer to it is tested before any member is used again.
 */
#include "features/sale_screen/presentation/screen/product_adder.h"

#include <QPointer>
#include <QSet>

#include <coroutine>
#include <utility>

#include "features/sale_screen/domain/scan/keyed_input.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

// A price of zero counts as no price, so such a product takes a keyed or asked one.
bool hasOwnPrice(const Product& product) { return product.pricePence && *product.pricePence > 0; }

ProductAdder::ProductAdder(Places places, const SaleSeller& seller, AddQuestions& questions, WeighedGoods& weighed,
                           DayPrices& dayPrices, ProductBoxText& box, ScreenFeedback& screen, QObject* parent)
    : QObject(parent),
      _places(std::move(places)),
      _seller(seller),
      _questions(questions),
      _weighed(weighed),
      _dayPrices(dayPrices),
      _box(box),
      _screen(screen) {}

QString ProductAdder::_staffId() const { return _seller.staffId().value_or(QString()); }

// Returns true when it has refused and already told the user, so callers simply stop. Without a
// basket it refuses nothing; callers test for that themselves.
bool ProductAdder::refuseForCashbackSale() {
  if (!_places.basket || !_places.basket->cashbackOnItsOwn()) return false;
  _box.clear();
  _screen.toast(QStringLiteral("Finish the cashback, or take it off, first."), ToastKind::warning);
  _screen.refocus();
  return true;
}

bool ProductAdder::refuseOverMostKeyed(std::int64_t pence) {
  // The limit itself may still be keyed; only a higher amount is refused.
  if (pence <= kMostKeyedPence) return false;
  _screen.toast(QStringLiteral("The most you can key is ") + formatPence(kMostKeyedPence) + QLatin1Char('.'),
                ToastKind::warning);
  _box.clear();
  _screen.refocus();
  return true;
}

std::optional<QString> ProductAdder::cashLineKeyed() const {
  if (!_places.cashLines) return std::nullopt;
  // Paid-out lines don't block a sale. The first line of any other type does, and its label goes
  // into the message.
  for (const CashLine& line : _places.cashLines->lines())
    if (line.type != CashMovementType::paidOut) return labelOf(line.type);
  return std::nullopt;
}

bool ProductAdder::refuseForCashLine() {
  const std::optional<QString> keyed = cashLineKeyed();
  if (!keyed) return false;
  _box.clear();
  _screen.toast(QStringLiteral("Finish the ") + *keyed + QStringLiteral(" first. Void line takes it off."),
                ToastKind::warning);
  _screen.refocus();
  return true;
}

QCoro::Task<bool> ProductAdder::addProduct(Product product, Request request) {
  QPointer self(this);
  // The basket test must stay first, as later steps use the basket without testing it again. The
  // two refusals show their own message.
  if (!_places.basket || refuseForCashbackSale() || refuseForCashLine()) co_return false;
  const bool inWastage = _seller.wastage();
  // Waste takes only ranged products. The message names the barcode, or else the PLU code, or else
  // the display name.
  if (inWastage && !product.ranged) {
    const QString code = product.barcode.value_or(product.pluCode.value_or(product.displayName()));
    _screen.toast(QStringLiteral("We can’t find ") + code, ToastKind::warning);
    _screen.refocus();
    co_return false;
  }
  if (!inWastage && _places.basket->refuseOverLimit(product)) {
    _screen.refocus();
    co_return false;
  }
  // The ID check comes before any question about price or weight, so a refused customer costs no
  // further steps.
  auto idCheck = _places.idChecks->check(product, inWastage);
  const std::optional<SaleIdChecks::Result> check = co_await std::move(idCheck);
  if (!self || !check) co_return false;
  if (check->refused) {
    QString why = QStringLiteral("This item wasn’t added.");
    // A refusal without an answer means nobody was asked this time, so the message points to the
    // tobacco refusal already made on this sale.
    if (!check->answer)
      why = QStringLiteral("Tobacco was refused on this sale.");
    else if (check->answer->reason == RefusalReason::noId)
      why = QStringLiteral("No ID, so this item wasn’t added.");
    _screen.toast(why, ToastKind::warning);
    _screen.refocus();
    co_return false;
  }
  // _addChecked() takes the check by reference. That holds because the result lives in this
  // coroutine, which waits for the call to end.
  auto addChecked = _addChecked(product, request, *check, inWastage);
  const bool added = co_await std::move(addChecked);
  if (!self) co_return added;
  // The journal keeps every ID check, passed or not.
  if (check->answer && _screen.shown()) _places.basket->logAgeCheck(product, *check->plan.age, *check->answer, added);
  _screen.refocus();
  co_return added;
}

QCoro::Task<bool> ProductAdder::_addChecked(Product product, Request request, const SaleIdChecks::Result& check,
                                            bool wastage) {
  QPointer self(this);
  if (!_screen.shown()) co_return false;
  const std::optional<ScaleSale> sale = request.label ? request.label->saleOf(product) : std::nullopt;
  std::optional<std::int64_t> unitPrice;
  // A price on the scale label comes first, even over the product's own. A keyed price counts only
  // for a product without one: 250 keyed for a product priced at 199 leaves unitPrice empty.
  if (sale && sale->pricePence) unitPrice = sale->pricePence;
  if (!unitPrice && !hasOwnPrice(product)) unitPrice = request.price;
  const bool weighed = product.saleUnit != SaleUnit::each;

  bool askedPrice = false;
  // A weighed product can't go on without a price, so it stops here if prices can't be asked for.
  // A product sold by each goes on without one in that case.
  if (!hasOwnPrice(product) && !unitPrice && (weighed || _questions.asksPrices())) {
    if (!_questions.asksPrices()) co_return false;
    auto ask = _questions.askPrice(product);
    unitPrice = co_await std::move(ask);
    if (!self || !_screen.shown() || !unitPrice) co_return false;
    askedPrice = true;
  }
  std::optional<std::int64_t> quantity;
  if (sale && sale->milli) quantity = sale->milli;
  // Quantities are in thousandths. A weight from the label is used as it is, and the question is
  // asked only when there is none.
  if (weighed && !quantity) {
    auto ask = _weighed.askWeight(product, unitPrice);
    quantity = co_await std::move(ask);
    if (!self || !_screen.shown() || !quantity) co_return false;
  }
  BasketNotifier& basket = *_places.basket;
  if (request.reduction && !wastage) {
    // The pending count is widened before it is multiplied, so it can't overflow an int. With 2
    // pending, 1000 already reduced in the basket and 2000 left, 2000 + 1000 is over 2000 and the
    // sale is refused; an exact fit passes.
    const std::int64_t wanted = quantity.value_or(std::int64_t(basket.basket()->pendingQuantity) * 1000);
    if (wanted + basket.basket()->reducedMilli(request.reduction->id) > request.reduction->leftMilli) {
      _screen.toast(QStringLiteral("All the reduced ones have been sold. Scan the product’s own barcode."),
                    ToastKind::warning);
      co_return false;
    }
  }
  BasketNotifier::AddOptions options;
  options.unitPricePence = unitPrice;
  options.quantityMilli = quantity;
  if (request.label && sale && !wastage) options.scannedCode = request.label->code;
  if (request.reduction && !wastage)
    options.reduction = LineReduction{request.reduction->id, request.reduction->pricePence};
  // No answer means no one was asked just now, so no age is recorded with this line.
  if (check.answer) {
    options.ageChecked = check.plan.age;
    options.lookedAge = check.answer->lookedAge;
  }
  options.bornBanChecked = check.plan.askBan;
  const AddOutcome outcome = basket.add(product, options);
  if (outcome == AddOutcome::added) {
    // A price asked for, or keyed before a quick key, may hold for the rest of the day.
    if (!wastage && unitPrice && (askedPrice || request.keyedOnPad)) _dayPrices.keepPriceForToday(product, *unitPrice);
    co_return true;
  }
  _tellNotAdded(outcome);
  co_return false;
}

// Every outcome is listed and there is no default, so a compiler that warns about switches can
// point out a new one.
void ProductAdder::_tellNotAdded(AddOutcome outcome) {
  switch (outcome) {
    case AddOutcome::cashbackOnItsOwn:
      _screen.toast(QStringLiteral("Finish the cashback, or take it off, first."), ToastKind::warning);
      break;
    case AddOutcome::tooBig:
      _screen.toast(QStringLiteral("That sale is too big. Take something off, or sell it in two."), ToastKind::warning);
      break;
    // The left-open panel and the limit warning already say why.
    case AddOutcome::added:
    case AddOutcome::leftOpen:
    case AddOutcome::overLimit:
      break;
  }
}

QCoro::Task<> ProductAdder::sellAgain(QString lineId) {
  QPointer self(this);
  if (!_places.basket || refuseForCashbackSale()) co_return;
  const BasketLinePtr line = _places.basket->basket()->lineById(lineId);
  // Only a line that is still in the basket and voided can be sold again.
  if (!line || !line->voided) {
    _screen.refocus();
    co_return;
  }
  try {
    auto ask = _questions.askAddAgain(*line);
    const std::optional<int> count = co_await std::move(ask);
    if (!self || !_screen.shown()) co_return;
    std::optional<std::int64_t> price;
    // No count, or a count of zero, sells nothing and falls through to the refocus at the end.
    bool sell = count.has_value() && *count > 0;
    // Only a counted line that still lacks a price asks for one. If prices can't be asked for, or
    // the question is closed, sell stays or turns false and nothing is added.
    if (sell && line->priceNeeded && !line->weighed() && !hasOwnPrice(line->product)) {
      sell = false;
      if (_questions.asksPrices()) {
        auto askPrice = _questions.askPrice(line->product);
        price = co_await std::move(askPrice);
        if (!self || !_screen.shown()) co_return;
        sell = price.has_value();
      }
    }
    // addAgain() gives no reason for failing, so the message is chosen by whether the basket now
    // holds a cashback on its own.
    if (sell && !_places.basket->addAgain(lineId, price, *count))
      _tellNotAdded(_places.basket->cashbackOnItsOwn() ? AddOutcome::cashbackOnItsOwn : AddOutcome::tooBig);
  } catch (...) {
    if (!self || !_screen.shown()) co_return;
    _screen.toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("selling a voided item again")),
                  ToastKind::error);
  }
  _screen.refocus();
}

// Notes each product's age and birth-date rules, runs the product check, and then compares. Only
// products on the sale beforehand are compared.
QCoro::Task<> ProductAdder::productCheckOnSale(std::function<QCoro::Task<>()> showCheck) {
  QPointer self(this);
  if (!_places.basket) co_return;
  BasketNotifier* basket = _places.basket;
  // Age 0 stands for unrestricted, so any new restriction counts as a rise; a restricted product
  // without a minimum age counts as 18.
  auto ageOf = [](const Product& product) { return product.ageRestricted ? product.minAge.value_or(18) : 0; };
  struct Noted {
    QString productId;
    int age = 0;
    bool bornBan = false;
  };
  QList<Noted> noted;
  QSet<QString> seen;
  for (const BasketLinePtr& line : basket->basket()->liveLines()) {
    // One note per product is enough, since the ID check and a removal both work on the whole
    // product, not on one line.
    if (seen.contains(line->product.id)) continue;
    seen.insert(line->product.id);
    noted << Noted{line->product.id, ageOf(line->product), line->product.bornBan};
  }
  try {
    auto check = showCheck();
    co_await std::move(check);
    if (!self || !_screen.shown() || _seller.wastage()) co_return;
    for (const Noted& before : noted) {
      BasketLinePtr now;
      // The live lines are read again because the check may have changed them. A product with no
      // live line left is skipped.
      for (const BasketLinePtr& line : basket->basket()->liveLines()) {
        if (line->product.id == before.productId) {
          now = line;
          break;
        }
      }
      if (!now) continue;
      // A copy, so the product stays usable through the waits below even if its line changes.
      const Product product = now->product;
      // Asks again only if the age rose or the ban is new: 0 to 18 asks, 18 to 16 doesn't, and 18
      // to 18 asks only if the ban was added.
      if (ageOf(product) <= before.age && (before.bornBan || !product.bornBan)) continue;
      auto idCheck = _places.idChecks->check(product, false);
      const std::optional<SaleIdChecks::Result> check = co_await std::move(idCheck);
      // A check that gives no result ends the whole run, so the remaining products aren't asked
      // about.
      if (!self || !check) co_return;
      if (check->refused) {
        // _staffId() gives an empty string when nobody is known; here that becomes no id at all.
        std::optional<QString> staffId;
        if (!_staffId().isEmpty()) staffId = _staffId();
        auto takeOff = basket->voidProduct(product.id, staffId);
        co_await std::move(takeOff);
        if (!self) co_return;
        const bool noId = check->answer && check->answer->reason == RefusalReason::noId;
        _screen.toast(noId ? QStringLiteral("No ID, so this item was taken off the sale.")
                           : QStringLiteral("This item was taken off the sale."),
                      ToastKind::warning);
      } else if (check->answer && check->plan.age) {
        // The product is already on the sale, so the passed check is recorded on the basket
        // directly instead of through the options of an add.
        basket->idChecked(*check->plan.age, check->plan.askBan, check->answer->lookedAge);
        basket->logAgeCheck(product, *check->plan.age, *check->answer, true);
      }
    }
  } catch (...) {
    if (self && _screen.shown())
      _screen.toast(
          describeError(std::current_exception(), std::nullopt, QStringLiteral("ID check after product check")),
          ToastKind::error);
  }
}
