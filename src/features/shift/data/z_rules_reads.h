// Who may run the Z on this till, read from the shift records and the
// cloud's word on the shop's day: `loadZRules` reads the rules once, a
// `ZRulesWatch` reads them again as the till clock moves into each new
// 30-second slot (for a panel on show), and the `ZRulesCache` keeps the last
// rules read for the Menu, read again when the open shift or its X changes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/data/shift_repository.h"
#include "features/shift/domain/shift.h"
#include "features/shift/domain/z_rules.h"
#include "keelson/cash/till_settings.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"

// How long the shop's status may take before this PC's own knowledge decides.
inline constexpr Millis kStoreZStatusLimit{4000};
// How long a whole read of the rules may take when a step waits on it. Longer
// than the bounded look-ups inside a read (the cloud's word on this till's X,
// 3 s, then the shop's status), so the read's own fallback decides and is
// heard; this limit only catches a read that hangs.
inline constexpr Millis kZRulesReadLimit{kStoreZStatusLimit + Millis(4000)};

// Hears how each read of the rules ended: with the Z let run only because
// some look-ups could not be made, or decided on what was read. A Z let run
// on a guess is something the shop's records must show.
class ZRulesFallbackNote {
 public:
  virtual ~ZRulesFallbackNote() = default;
  // `reads` names the look-ups that failed or gave no answer, in the order tried.
  virtual void fellBack(const QStringList& reads) = 0;
  virtual void decided() = 0;
};

// The look-ups `fellBack` names.
inline QString xReadName() { return QStringLiteral("this till\u2019s X report"); }
inline QString shopStatusReadName() { return QStringLiteral("the shop\u2019s Z status"); }
inline QString otherTillsReadName() { return QStringLiteral("this PC\u2019s other tills"); }
// A whole read that failed or did not end in time.
inline QString rulesReadName() { return QStringLiteral("who may run the Z"); }

// The rules for the open shift (none: no shift) under the shop's settings
// (none while they load: the defaults). Never fails: a failed or slow read
// is reported and lets the till run the Z, except that other tills known on
// this PC with no word from the cloud send the day to the back office.
// `note` hears how the read ended and outlives it.
QCoro::Task<ZRules> loadZRules(std::shared_ptr<ShiftRepository> shifts, std::optional<TillSettings> settings,
                               std::optional<Shift> shift, ZRulesFallbackNote& note);

using ZRulesLoad = std::function<QCoro::Task<ZRules>()>;

// One read for a step that waits on the rules (the Menu's Z, a Z resumed after
// a restart): `load` within kZRulesReadLimit. A read that fails or takes
// longer lets the Z run, and `note` hears that as a fallback like any other.
// Never fails.
QCoro::Task<ZRules> readZRulesWithin(ZRulesLoad load, std::shared_ptr<ZRulesFallbackNote> note);

// The rules as a panel on show reads them: none until the first read ends,
// read again whenever the till clock enters a new 30-second slot. The newest
// read wins.
class ZRulesWatch : public ValueNotifier {
  Q_OBJECT

 public:
  // `clock` must outlive the watch.
  ZRulesWatch(ValueNotifierOf<Instant>& clock, ZRulesLoad load, QObject* parent = nullptr);

  [[nodiscard]] const std::optional<ZRules>& value() const { return _value; }

  // The 30-second slot of the clock: whole milliseconds since the epoch / 30000.
  [[nodiscard]] static std::int64_t slotOf(Instant at);

 private:
  void _clockMoved();
  void _load();

  ValueNotifierOf<Instant>& _clock;
  ZRulesLoad _loadRules;
  std::int64_t _slot = 0;
  std::uint64_t _asked = 0;
  std::optional<ZRules> _value;
};

// The rules the Menu reads without waiting. Starts as may run, but not
// loaded: until its first read ends, its rules are a stand-in that a step
// about to run the Z must not go by. `refresh` reads them again, one read at
// a time (a call during a read does nothing); a failed read is reported and
// the old rules stay.
class ZRulesCache : public ValueNotifier {
  Q_OBJECT

 public:
  // Follows the open shift's id and X-done flag: each change refreshes.
  // `shift` must outlive the cache.
  ZRulesCache(ValueNotifierOf<std::optional<Shift>>& shift, ZRulesLoad load, QObject* parent = nullptr);

  [[nodiscard]] const ZRules& value() const { return _value; }
  // A read has ended with rules since the cache was made.
  [[nodiscard]] bool loaded() const { return _loaded; }
  [[nodiscard]] bool loading() const { return _loading; }
  void refresh();

 private:
  static QCoro::Task<> _reload(QPointer<ZRulesCache> self, ZRulesLoad load);

  ValueNotifierOf<std::optional<Shift>>& _shift;
  ZRulesLoad _loadRules;
  std::optional<QString> _shiftId;
  bool _xDone = false;
  bool _loading = false;
  bool _loaded = false;
  ZRules _value;
};
