/*
 * Wires up what the session needs for the day's end: the loading of the Z rules, with a journal
 * row when they had to be guessed, and the watch for a safe drop falling due. The rules' watch and
 * their cache each get a loader from zRulesLoadOf, and both loaders report guesses to the note
 * read from the container. The two watches are handed over as factories that hold shares of what
 * they read. Settings and shift are fetched through their holders at the time of use, so a change
 * during the day is seen.
 */
#include "app/session/day_end_providers.h"

#include "app/journal_writer.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"

namespace {

// Journals a Z let run on a guess once for each spell of guessing on a
// shift: the panel reads the rules again every 30 seconds, and a till cut off
// from the cloud for an afternoon needs one row, not hundreds. A read that
// decides ends the spell; a guess on other look-ups starts a new one.
class ZRulesFallbackJournal final : public ZRulesFallbackNote {
 public:
  explicit ZRulesFallbackJournal(ProviderContainer& container)
      : _sales(container.read(saleRepositoryProvider)),
        _staff(container.read(currentStaffProvider)),
        _shift(container.read(currentShiftProvider)) {}

  // Only the latest spell is remembered. Look-ups [a] guessed twice on one shift give one row, [a,
  // b] after that a second, and [a] again a third. The lists are compared in order, and two
  // guesses with no shift open count as the same shift.
  void fellBack(const QStringList& reads) override {
    const std::optional<QString> shiftId = shiftIdOf(*_shift);
    if (_spell && _spell->reads == reads && _spell->shiftId == shiftId) return;
    // Set before the write starts, so a guess that comes while the row is still being written adds
    // no second one. A write that fails is not tried again within the spell.
    _spell = Spell{reads, shiftId};
    const std::optional<StaffMember> member = _staff->value();
    // With nobody signed in the row is still written, just without a staff id.
    const std::optional<QString> staffId = member ? std::optional<QString>(member->id) : std::nullopt;
    // Holds its own share of the repository, so the write does not depend on this object living
    // until it ends.
    JournalWriter write = [sales = _sales](TillJournalEntry entry) { return sales->logJournal(std::move(entry)); };
    auto writing =
        logJournalReported(std::move(write), TillJournalEntry::zRulesFallback(reads, tillNow(), shiftId, staffId),
                           QStringLiteral("till journal Z rules guessed"));
  }
  void decided() override { _spell.reset(); }

 private:
  struct Spell {
    QStringList reads;
    std::optional<QString> shiftId;
  };
  std::shared_ptr<SaleRepository> _sales;
  std::shared_ptr<StaffHolder> _staff;
  std::shared_ptr<ShiftHolder> _shift;
  std::optional<Spell> _spell;
};

}  // namespace

const Provider<ZRulesFallbackNote> zRulesFallbackNoteProvider{
    "zRulesFallbackNoteProvider", [](ProviderContainer& container) -> std::shared_ptr<ZRulesFallbackNote> {
      return std::make_shared<ZRulesFallbackJournal>(container);
    }};

ZRulesLoad zRulesLoadOf(ProviderContainer& container) {
  auto shifts = container.read(shiftRepositoryProvider);
  auto settings = container.read(tillSettingsProvider);
  auto shift = container.read(currentShiftProvider);
  auto note = container.read(zRulesFallbackNoteProvider);
  // Each reader keeps its copy of the load, and so the note, until its read ends.
  return [shifts, settings, shift, note]() -> QCoro::Task<ZRules> {
    // Settings and shift are read at each load, not when the loader is made, so one loader serves
    // across shifts. The note goes in as a reference, which is why the loader must outlive the
    // read.
    return loadZRules(shifts, settings->value(), shift->value(), *note);
  };
}

const Provider<WhileWatched<ZRulesWatch>> zRulesProvider{
    "zRulesProvider", [](ProviderContainer& container) {
      auto clock = container.read(tillClockProvider);
      ZRulesLoad load = zRulesLoadOf(container);
      // The watch is given the clock by reference; the factory's captured share keeps it alive for
      // as long as the factory is held.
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
        // The watch is the context of these connections, so they end with it, and the raw pointer
        // in them does not keep it alive once its holders have let go.
        QObject::connect(tick.get(), &ValueNotifier::changed, level, &SafeDropWatch::again);
        QObject::connect(shift.get(), &ValueNotifier::changed, level, &SafeDropWatch::again);
        QObject::connect(settings.get(), &ValueNotifier::changed, level, &SafeDropWatch::again);
        // Only a sale starting or ending counts, not each line.
        auto empty = std::make_shared<bool>(basket->empty());
        // The flag remembers the last state seen. Starting from an empty basket, the first line
        // turns true into false and asks again, a second line finds false equal to false and
        // returns, and the basket emptying at the end asks once more.
        QObject::connect(basket.get(), &BasketNotifier::changed, level, [level, empty, notifier = basket.get()] {
          if (notifier->empty() == *empty) return;
          *empty = notifier->empty();
          level->again();
        });
        return watch;
      });
    }};
