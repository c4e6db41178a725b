/*
 * Builds the live values the sale screen works from: the layout, the catalogue lists, the held
 * sales and the money still to pay. Some providers feed a notifier from a repository's watch;
 * others derive a value from an earlier notifier and work it out again on its changed signal. The
 * money runs as a chain: cash lines and basket give the paid-outs, these give the winnings, then
 * the credit, then the payable total. Each returned pointer also keeps its sources alive, because
 * the callbacks hold only raw pointers to them. The last providers hand a reading function to an
 * object instead of keeping a live value.
 */
#include "app/session/shop_data_providers.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "features/pos_template/data/pos_template_repository.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/session_values.h"
#include "features/shift/presentation/reason_lists.h"
#include "keelson/errors.h"
#include "keelson/pos_template/built_in_layouts.h"

namespace {

// Leaves the holder alone when the value is equal, so a recalculation with the same result does
// not run on through the values derived from it. T needs a comparison; lists are compared by their
// contents.
template <typename T>
void setIfChanged(ValueNotifierOf<T>& holder, T value) {
  if (holder.value() != value) holder.set(std::move(value));
}

// A notifier with what it was made over, kept alive together.
template <typename T, typename... Kept>
std::shared_ptr<T> keeping(std::shared_ptr<T> value, std::shared_ptr<Kept>... kept) {
  auto held = std::make_shared<std::pair<std::shared_ptr<T>, std::tuple<std::shared_ptr<Kept>...>>>(
      value, std::tuple<std::shared_ptr<Kept>...>{std::move(kept)...});
  // The aliasing constructor points at the notifier but counts references on the pair. Callers see
  // a plain shared pointer, and the sources last as long as any copy of it. Returning the value
  // alone would let go of the sources when the provider's function ends.
  return std::shared_ptr<T>(held, value.get());
}

// A live read's watch, owned by the holder it feeds.
template <typename Watch>
void ownedBy(std::unique_ptr<Watch> watch, QObject* holder) {
  // The parent deletes the watch along with itself, so the callback's raw holder pointer is not
  // used after the holder has gone. Without the release, the unique pointer would delete the watch
  // on return and the holder would get no more updates.
  watch->setParent(holder);
  (void)watch.release();
}

}  // namespace

// The part of the winnings that pays for goods, capped at the goods' price: winnings of 500
// against goods of 300 give 300, against goods of 1200 they give 500. The zero case comes first
// because a goods total below zero would otherwise be the smaller number and become a credit with
// no winnings behind it.
std::int64_t winningsCredit(std::int64_t winnings, std::int64_t goodsPence) {
  if (winnings == 0) return 0;
  return std::min(winnings, goodsPence);
}

// All or nothing: one line of another type makes the whole result empty, even if the others are
// paid-outs. An empty basket also gives an empty list, since there is no sale to set the paid-outs
// against. The explicit check for no lines only saves work, as the result would be empty anyway.
QList<CashLine> paidOutsOnSale(const QList<CashLine>& lines, bool basketEmpty) {
  if (lines.isEmpty() || basketEmpty) return {};
  const bool allPaidOut = std::all_of(lines.cbegin(), lines.cend(),
                                      [](const CashLine& line) { return line.type == CashMovementType::paidOut; });
  return allPaidOut ? lines : QList<CashLine>{};
}

// None by default, in which case the layout in use is the fallback until the watch delivers one.
const Provider<std::optional<PosTemplate>> initialPosTemplateProvider{
    "initialPosTemplateProvider",
    [](ProviderContainer&) { return std::make_shared<std::optional<PosTemplate>>(std::nullopt); }};

const Provider<ValueNotifierOf<std::optional<PosTemplate>>> posTemplateProvider{
    "posTemplateProvider", [](ProviderContainer& container) {
      // The layout given at start is read once, not watched.
      auto latest =
          std::make_shared<ValueNotifierOf<std::optional<PosTemplate>>>(*container.read(initialPosTemplateProvider));
      auto repository = container.read(posTemplateRepositoryProvider);
      auto* holder = latest.get();
      // Each layout that arrives replaces the one given at start. The watch belongs to the holder
      // and ends with it.
      ownedBy(repository->watchTemplate([holder](const PosTemplate& layout) { holder->set(layout); },
                                        reported(QStringLiteral("watchPosTemplate"))),
              holder);
      return keeping(latest, repository);
    }};

const Provider<ValueNotifierOf<PosTemplate>> activeTemplateProvider{
    "activeTemplateProvider", [](ProviderContainer& container) {
      auto latest = container.read(posTemplateProvider);
      // There is a layout to draw from the first moment: the latest if known, otherwise the
      // fallback.
      auto active = std::make_shared<ValueNotifierOf<PosTemplate>>(latest->value().value_or(fallbackTemplate()));
      QObject::connect(latest.get(), &ValueNotifier::changed, active.get(),
                       [holder = active.get(), source = latest.get()] {
                         // If the latest layout becomes none, the one already in use stays; the
                         // fallback is used only at creation.
                         if (source->value()) holder->set(*source->value());
                       });
      return keeping(active, latest);
    }};

// Follows only the layout's input mode, so a new layout with the same mode does not disturb those
// watching this value.
const Provider<ValueNotifierOf<InputMode>> inputModeProvider{
    "inputModeProvider", [](ProviderContainer& container) {
      auto layout = container.read(activeTemplateProvider);
      auto mode = std::make_shared<ValueNotifierOf<InputMode>>(layout->value().inputMode);
      QObject::connect(layout.get(), &ValueNotifier::changed, mode.get(), [holder = mode.get(), source = layout.get()] {
        setIfChanged(*holder, source->value().inputMode);
      });
      return keeping(mode, layout);
    }};

const Provider<ValueNotifierOf<bool>> printerSwitchShownProvider{
    "printerSwitchShownProvider", [](ProviderContainer& container) {
      auto layout = container.read(activeTemplateProvider);
      // One item with the printer toggle is enough; a layout without items gives false.
      const auto shown = [](const PosTemplate& value) {
        return std::any_of(value.items.cbegin(), value.items.cend(),
                           [](const LayoutItem& item) { return item.action == TillAction::printerToggle; });
      };
      auto flag = std::make_shared<ValueNotifierOf<bool>>(shown(layout->value()));
      QObject::connect(
          layout.get(), &ValueNotifier::changed, flag.get(),
          [holder = flag.get(), source = layout.get(), shown] { setIfChanged(*holder, shown(source->value())); });
      return keeping(flag, layout);
    }};

const Provider<ValueNotifierOf<QList<Department>>> departmentsProvider{
    "departmentsProvider", [](ProviderContainer& container) {
      auto catalogue = container.read(catalogueRepositoryProvider);
      // Empty until the first read arrives, so an empty list may mean either still loading or no
      // departments.
      auto list = std::make_shared<ValueNotifierOf<QList<Department>>>(QList<Department>{});
      auto* holder = list.get();
      ownedBy(catalogue->watchDepartments([holder](const QList<Department>& value) { holder->set(value); },
                                          reported(QStringLiteral("watchDepartments"))),
              holder);
      return keeping(list, catalogue);
    }};

const Provider<ValueNotifierOf<QList<TaxRate>>> taxRatesProvider{
    "taxRatesProvider", [](ProviderContainer& container) {
      auto catalogue = container.read(catalogueRepositoryProvider);
      // Starts empty in the same way; a reader cannot tell rates still loading from no rates.
      auto list = std::make_shared<ValueNotifierOf<QList<TaxRate>>>(QList<TaxRate>{});
      auto* holder = list.get();
      ownedBy(catalogue->watchTaxRates([holder](const QList<TaxRate>& value) { holder->set(value); },
                                       reported(QStringLiteral("watchTaxRates"))),
              holder);
      return keeping(list, catalogue);
    }};

const Provider<ValueNotifierOf<QList<HeldSale>>> parkedSalesProvider{
    "parkedSalesProvider", [](ProviderContainer& container) {
      auto sales = container.read(saleRepositoryProvider);
      auto list = std::make_shared<ValueNotifierOf<QList<HeldSale>>>(QList<HeldSale>{});
      auto* holder = list.get();
      ownedBy(sales->watchParked([holder](const QList<HeldSale>& value) { holder->set(value); },
                                 reported(QStringLiteral("watchParked"))),
              holder);
      return keeping(list, sales);
    }};

const Provider<ValueNotifierOf<std::optional<std::int64_t>>> heldSalesCountProvider{
    "heldSalesCountProvider", [](ProviderContainer& container) {
      auto sales = container.read(saleRepositoryProvider);
      // Starts as none rather than zero, so that loading can be told from a count of no held
      // sales.
      auto count = std::make_shared<ValueNotifierOf<std::optional<std::int64_t>>>(std::nullopt);
      auto* holder = count.get();
      ownedBy(sales->watchParkedCount([holder](const qint64& value) { holder->set(value); },
                                      reported(QStringLiteral("watchParkedCount"))),
              holder);
      return keeping(count, sales);
    }};

const Provider<ValueNotifierOf<bool>> anyOnHoldProvider{
    "anyOnHoldProvider", [](ProviderContainer& container) {
      auto count = container.read(heldSalesCountProvider);
      // No while the count is still loading.
      const auto any = [source = count.get()] { return source->value().value_or(0) > 0; };
      auto flag = std::make_shared<ValueNotifierOf<bool>>(any());
      // Changes only when the count crosses between zero and more: going from 3 to 4 held sales
      // leaves the flag as it is.
      QObject::connect(count.get(), &ValueNotifier::changed, flag.get(),
                       [holder = flag.get(), any] { setIfChanged(*holder, any()); });
      return keeping(flag, count);
    }};

const Provider<ValueNotifierOf<QList<CashLine>>> paidOutsOnSaleProvider{
    "paidOutsOnSaleProvider", [](ProviderContainer& container) {
      auto lines = container.read(cashLinesProvider);
      auto basket = container.read(basketProvider);
      // Reads both sources afresh on each call, so the same function serves the first value and
      // every later change.
      const auto work = [lines = lines.get(), basket = basket.get()] {
        return paidOutsOnSale(lines->lines(), basket->empty());
      };
      auto paidOuts = std::make_shared<ValueNotifierOf<QList<CashLine>>>(work());
      const auto again = [holder = paidOuts.get(), work] { setIfChanged(*holder, work()); };
      QObject::connect(lines.get(), &CashLines::changed, paidOuts.get(), again);
      // The basket matters as well as the lines: when it empties, the paid-outs drop to none
      // though no line has changed.
      QObject::connect(basket.get(), &BasketNotifier::changed, paidOuts.get(), again);
      return keeping(paidOuts, lines, basket);
    }};

const Provider<ValueNotifierOf<std::int64_t>> winningsProvider{
    "winningsProvider", [](ProviderContainer& container) {
      auto paidOuts = container.read(paidOutsOnSaleProvider);
      // Paid-outs of 500 and 200 give 700; an empty list gives 0, which in turn means no credit.
      const auto sum = [source = paidOuts.get()] {
        std::int64_t total = 0;
        for (const CashLine& line : source->value()) total += line.amountPence;
        return total;
      };
      auto winnings = std::make_shared<ValueNotifierOf<std::int64_t>>(sum());
      QObject::connect(paidOuts.get(), &ValueNotifier::changed, winnings.get(),
                       [holder = winnings.get(), sum] { setIfChanged(*holder, sum()); });
      return keeping(winnings, paidOuts);
    }};

namespace {

// The price of the goods after discount and before any winnings: a subtotal of 1200 less a
// discount of 200 gives 1000. The credit and the payable total must both start from this same
// figure.
std::int64_t goodsOf(const BasketNotifier& basket) {
  return basket.basket()->subtotalPence() - basket.basket()->discountPence();
}

}  // namespace

const Provider<ValueNotifierOf<std::int64_t>> winningsCreditProvider{
    "winningsCreditProvider", [](ProviderContainer& container) {
      auto winnings = container.read(winningsProvider);
      auto basket = container.read(basketProvider);
      const auto work = [winnings = winnings.get(), basket = basket.get()] {
        return winningsCredit(winnings->value(), goodsOf(*basket));
      };
      auto credit = std::make_shared<ValueNotifierOf<std::int64_t>>(work());
      // Adding goods can raise the credit while the winnings stay the same: with winnings of 500,
      // goods going from 300 to 450 move it from 300 to 450.
      const auto again = [holder = credit.get(), work] { setIfChanged(*holder, work()); };
      QObject::connect(winnings.get(), &ValueNotifier::changed, credit.get(), again);
      QObject::connect(basket.get(), &BasketNotifier::changed, credit.get(), again);
      return keeping(credit, winnings, basket);
    }};

const Provider<ValueNotifierOf<std::int64_t>> payableTotalProvider{
    "payableTotalProvider", [](ProviderContainer& container) {
      auto credit = container.read(winningsCreditProvider);
      auto basket = container.read(basketProvider);
      // Goods of 1200 with a credit of 500 leave 700 to pay. Goods of 300 with winnings of 500
      // leave 0, as the credit stops at 300; the remaining 200 does not show here.
      const auto work = [credit = credit.get(), basket = basket.get()] { return goodsOf(*basket) - credit->value(); };
      auto payable = std::make_shared<ValueNotifierOf<std::int64_t>>(work());
      // One basket change can arrive here twice, directly and through the credit. The second run
      // sets nothing if the total is already right.
      const auto again = [holder = payable.get(), work] { setIfChanged(*holder, work()); };
      QObject::connect(credit.get(), &ValueNotifier::changed, payable.get(), again);
      QObject::connect(basket.get(), &BasketNotifier::changed, payable.get(), again);
      return keeping(payable, credit, basket);
    }};

// The session's reason, tender and supplier lists, read once per container
// and kept live while it runs.
const Provider<ShiftReasonLists> shiftReasonListsProvider{"shiftReasonListsProvider", [](ProviderContainer& container) {
                                                            auto shifts = container.read(shiftRepositoryProvider);
                                                            // The lists hold the repository by reference; the deleter
                                                            // keeps it.
                                                            return std::shared_ptr<ShiftReasonLists>(
                                                                new ShiftReasonLists(*shifts),
                                                                [shifts](ShiftReasonLists* lists) { delete lists; });
                                                          }};

const Provider<ButtonLookCache> buttonLookProvider{
    "buttonLookProvider", [](ProviderContainer& container) {
      // The reading function holds its own reference to the repository, so the cache can call it
      // long after this function has returned.
      auto sales = container.read(saleRepositoryProvider);
      return std::make_shared<ButtonLookCache>([sales]() -> QCoro::Task<ButtonLook> {
        auto reading = sales->buttonLook();
        co_return co_await std::move(reading);
      });
    }};

// The cash expected in the drawer for the open shift. The shift is looked up at each reading, not
// when the provider is made, so a shift opened later is picked up. None means either no open shift
// or a failed read.
const Provider<DrawerCash> drawerCashProvider{
    "drawerCashProvider", [](ProviderContainer& container) {
      auto shift = container.read(currentShiftProvider);
      auto shifts = container.read(shiftRepositoryProvider);
      return std::make_shared<DrawerCash>([shift, shifts]() -> QCoro::Task<std::optional<std::int64_t>> {
        // A copy, so the totals are asked for this shift even if the holder changes while the read
        // is waiting.
        const std::optional<Shift> open = shift->value();
        if (!open) co_return std::nullopt;
        try {
          const ShiftTotals totals = co_await shifts->totals(*open);
          co_return totals.expectedCashPence();
        } catch (...) {
          // The failure is reported and does not reach the caller, who gets none as if the amount
          // were unknown.
          reportError(std::current_exception(), std::nullopt, QStringLiteral("drawer cash"));
        }
        co_return std::nullopt;
      });
    }};
