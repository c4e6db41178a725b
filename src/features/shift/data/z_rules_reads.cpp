#include "features/shift/data/z_rules_reads.h"

#include <QPointer>

#include "core/bounded_step.h"
#include "keelson/errors.h"

namespace {

QCoro::Task<std::optional<StoreZStatus>> askStoreZStatus(std::shared_ptr<ShiftRepository> shifts) {
  co_return co_await shifts->storeZStatus();
}

// The X rule: a usable X count passes; without one the X passes only when the
// shop does not want it counted and an X report was run since the last trade.
// A failed read passes, and is named in `failed`.
QCoro::Task<bool> xPasses(std::shared_ptr<ShiftRepository> shifts, TillSettings settings, Shift shift,
                          QStringList& failed) {
  try {
    const std::optional<XCount> usable = co_await shifts->usableXCount(shift);
    if (usable) co_return true;
    if (settings.xEndCount) co_return false;
    co_return co_await shifts->xDoneSince(shift);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("this till\u2019s X for the Z due screen"));
  }
  failed << xReadName();
  co_return true;
}

// The rules as read, with the look-ups that could not be made on the way.
QCoro::Task<ZRules> readZRules(std::shared_ptr<ShiftRepository> shifts, TillSettings rules, std::optional<Shift> shift,
                               QStringList& failed) {
  if (rules.xSignOut && shift) {
    const bool passes = co_await xPasses(shifts, rules, *shift, failed);
    if (!passes) co_return ZRules::xFirstRules();
  }
  if (rules.zEachTill) co_return ZRules{};

  std::optional<StoreZStatus> status;
  try {
    QCoro::Task<std::optional<StoreZStatus>> bounded =
        boundedStep(QStringLiteral("who may run the Z"), askStoreZStatus(shifts), std::nullopt, kStoreZStatusLimit);
    status = co_await std::move(bounded);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("who may run the Z"));
    status.reset();
  }

  if (!status) {
    // No word from the cloud (a failure or no answer in time): what this PC
    // knows of the shop's other tills decides.
    failed << shopStatusReadName();
    std::optional<int> others;
    try {
      others = co_await shifts->otherTillCount();
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("who may run the Z (this PC)"));
      failed << otherTillsReadName();
    }
    if (others && *others > 0) co_return ZRules::backOffice(closeFromBackOfficeWords());
    co_return ZRules{};
  }
  if (status->dayInBackOffice) {
    for (const StoreZBlocker& blocker : status->blockers) {
      if (blocker.inBackOffice()) co_return ZRules::backOffice(blocker.words());
    }
    co_return ZRules::backOffice(closeFromBackOfficeWords());
  }
  // The status's own "may run" is the shop-wide Z's question, not this till's.
  co_return ZRules{};
}

}  // namespace

QCoro::Task<ZRules> loadZRules(std::shared_ptr<ShiftRepository> shifts, std::optional<TillSettings> settings,
                               std::optional<Shift> shift, ZRulesFallbackNote& note) {
  QStringList failed;
  const TillSettings given = settings.value_or(TillSettings{});
  QCoro::Task<ZRules> reading = readZRules(std::move(shifts), given, std::move(shift), failed);
  const ZRules rules = co_await std::move(reading);
  // A failure that did not end in letting the Z run decided nothing by itself.
  if (rules.mayRun && !failed.isEmpty()) {
    note.fellBack(failed);
  } else {
    note.decided();
  }
  co_return rules;
}

QCoro::Task<ZRules> readZRulesWithin(ZRulesLoad load, std::shared_ptr<ZRulesFallbackNote> note) {
  std::optional<ZRules> rules;
  try {
    auto reading = [](ZRulesLoad read) -> QCoro::Task<std::optional<ZRules>> { co_return co_await read(); };
    QCoro::Task<std::optional<ZRules>> bounded =
        boundedStep(rulesReadName(), reading(std::move(load)), std::nullopt, kZRulesReadLimit);
    rules = co_await std::move(bounded);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, rulesReadName());
  }
  if (rules) co_return *rules;
  note->fellBack({rulesReadName()});
  co_return ZRules{};
}

// --- The watch ---

ZRulesWatch::ZRulesWatch(ValueNotifierOf<Instant>& clock, ZRulesLoad load, QObject* parent)
    : ValueNotifier(parent), _clock(clock), _loadRules(std::move(load)), _slot(slotOf(clock.value())) {
  connect(&_clock, &ValueNotifier::changed, this, &ZRulesWatch::_clockMoved);
  _load();
}

std::int64_t ZRulesWatch::slotOf(Instant at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() / 30000;
}

void ZRulesWatch::_clockMoved() {
  const std::int64_t slot = slotOf(_clock.value());
  if (slot == _slot) return;
  _slot = slot;
  _load();
}

void ZRulesWatch::_load() {
  const std::uint64_t asked = ++_asked;
  auto read = [](QPointer<ZRulesWatch> self, ZRulesLoad load, std::uint64_t asked) -> QCoro::Task<> {
    std::optional<ZRules> rules;
    try {
      rules = co_await load();
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("who may run the Z"));
    }
    // A read overtaken by a newer one is dropped.
    if (!self || !rules || asked != self->_asked) co_return;
    self->_value = rules;
    emit self->changed();
  };
  auto running = read(QPointer<ZRulesWatch>(this), _loadRules, asked);
}

// --- The cache ---

ZRulesCache::ZRulesCache(ValueNotifierOf<std::optional<Shift>>& shift, ZRulesLoad load, QObject* parent)
    : ValueNotifier(parent), _shift(shift), _loadRules(std::move(load)) {
  if (const std::optional<Shift>& open = _shift.value()) {
    _shiftId = open->id;
    _xDone = open->xDone;
  }
  connect(&_shift, &ValueNotifier::changed, this, [this] {
    const std::optional<Shift>& open = _shift.value();
    const std::optional<QString> id = open ? std::optional<QString>(open->id) : std::nullopt;
    const bool xDone = open && open->xDone;
    if (id == _shiftId && xDone == _xDone) return;
    _shiftId = id;
    _xDone = xDone;
    refresh();
  });
}

void ZRulesCache::refresh() {
  if (_loading) return;
  _loading = true;
  auto running = _reload(QPointer<ZRulesCache>(this), _loadRules);
}

QCoro::Task<> ZRulesCache::_reload(QPointer<ZRulesCache> self, ZRulesLoad load) {
  std::optional<ZRules> rules;
  try {
    rules = co_await load();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("who may run the Z (for the Menu)"));
  }
  if (!self) co_return;
  self->_loading = false;
  if (!rules) co_return;
  const bool moved = *rules != self->_value || !self->_loaded;
  self->_value = *rules;
  self->_loaded = true;
  if (moved) emit self->changed();
}
