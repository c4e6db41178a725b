#include "app/session/day_end_providers.h"

#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"

ZRulesLoad zRulesLoadOf(ProviderContainer& container) {
  auto shifts = container.read(shiftRepositoryProvider);
  auto settings = container.read(tillSettingsProvider);
  auto shift = container.read(currentShiftProvider);
  return [shifts, settings, shift]() -> QCoro::Task<ZRules> {
    return loadZRules(shifts, settings->value(), shift->value());
  };
}

const Provider<WhileWatched<ZRulesWatch>> zRulesProvider{
    "zRulesProvider", [](ProviderContainer& container) {
      auto clock = container.read(tillClockProvider);
      ZRulesLoad load = zRulesLoadOf(container);
      return std::make_shared<WhileWatched<ZRulesWatch>>(
          [clock, load] { return std::make_shared<ZRulesWatch>(*clock, load); });
    }};

const Provider<ZRulesCache> zRulesCacheProvider{"zRulesCacheProvider", [](ProviderContainer& container) {
                                                  auto shift = container.read(currentShiftProvider);
                                                  return std::make_shared<ZRulesCache>(*shift, zRulesLoadOf(container));
                                                }};

const Provider<SafeDropTick> safeDropTickProvider{"safeDropTickProvider",
                                                  [](ProviderContainer&) { return std::make_shared<SafeDropTick>(); }};

const Provider<WhileWatched<SafeDropWatch>> safeDropDueProvider{
    "safeDropDueProvider", [](ProviderContainer& container) {
      auto shifts = container.read(shiftRepositoryProvider);
      auto settings = container.read(tillSettingsProvider);
      auto shift = container.read(currentShiftProvider);
      auto tick = container.read(safeDropTickProvider);
      auto basket = container.read(basketProvider);
      return std::make_shared<WhileWatched<SafeDropWatch>>([shifts, settings, shift, tick, basket] {
        SafeDropWatch::Inputs in;
        in.shifts = shifts;
        in.shift = [shift] { return shift->value(); };
        in.settings = [settings] { return settings->value(); };
        auto watch = std::make_shared<SafeDropWatch>(std::move(in));
        SafeDropWatch* level = watch.get();
        QObject::connect(tick.get(), &ValueNotifier::changed, level, &SafeDropWatch::again);
        QObject::connect(shift.get(), &ValueNotifier::changed, level, &SafeDropWatch::again);
        QObject::connect(settings.get(), &ValueNotifier::changed, level, &SafeDropWatch::again);
        // Only a sale starting or ending counts, not each line.
        auto empty = std::make_shared<bool>(basket->empty());
        QObject::connect(basket.get(), &BasketNotifier::changed, level, [level, empty, notifier = basket.get()] {
          if (notifier->empty() == *empty) return;
          *empty = notifier->empty();
          level->again();
        });
        return watch;
      });
    }};
