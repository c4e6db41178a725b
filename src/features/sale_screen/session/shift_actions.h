// The end of a shift and the day from the sale screen: the X and Z, handing
// the till over, and the prompts and journal entries that keep the shop's
// routine (Z reminders, a missed Z, safe-drop limits, remote support).
#pragma once

#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale_screen/session/action_part.h"
#include "features/shift/domain/z_rules.h"

class ShiftActions : public ActionPart {
 public:
  explicit ShiftActions(ActionContext& context) : ActionPart(context) {}

  QCoro::Task<void> xReport(bool resumed = false);
  QCoro::Task<void> closeTill();
  // The Z count: true when the till closed.
  QCoro::Task<bool> closeTillDialog(bool resumed = false);
  QCoro::Task<void> changeCashier();
  QCoro::Task<bool> handOverUncounted();
  // A Z reminder slot fell due: reminds once per shift (and shop day).
  QCoro::Task<void> remindZ(int slot);
  // The Z became overdue: journals it once per shift.
  QCoro::Task<void> logZMissed();
  // The safe-drop state changed to near or over: journals it once per shift.
  QCoro::Task<void> recordSafeDropLimit(TillJournalEvent event);
  // The safe-drop state moved: says when the limit is near, journals each
  // limit once, and arms the warning when the drawer is over it.
  void safeDropChanged(SafeDropLevel previous, SafeDropLevel next);
  // The safe-drop warning is due as soon as the till is free.
  void armSafeDrop() { _safeDropDue = true; }
  [[nodiscard]] bool safeDropArmed() const { return _safeDropDue; }
  // Shows an armed warning when the till is free; called again on each tick and refocus.
  QCoro::Task<void> warnSafeDrop();
  [[nodiscard]] bool freeForSafeDrop() const;
  // The basket took its first line: a sale begun under the safe-drop warning
  // (a scan while it showed) takes the warning away, to come back once the
  // till is free again.
  void saleBegun();
  // Once after the first frame: picks up an X or Z count a restart interrupted.
  QCoro::Task<void> resumeCount();
  // The Z rules as they stand now: the cached ones, read afresh when they refuse.
  QCoro::Task<ZRules> zRulesNow();
  // A remote-support request is waiting: prompts once per request, when the basket is empty.
  QCoro::Task<void> askRemoteSupport();

 private:
  // The shift's count is finished: who ended it is remembered and the till locks.
  void _endShift();

  QSet<QString> _safeDropLogged;
  bool _safeDropDue = false;
  bool _safeDropShowing = false;
  // The warning itself is on show (not the safe drop it led to).
  bool _safeDropAsking = false;
  bool _safeDropWithdrawn = false;
  std::optional<QString> _remoteAsked;
};
