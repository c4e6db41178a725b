/*
 * Puts a drawer opening on record before the drawer is asked to open, so the record does not
 * depend on the drawer working. With a shift the no-sale row is written directly; without one the
 * opening is journalled and held in memory until recordWaiting is given the new shift.
 */
#include "features/shift/presentation/count_drawer_openings.h"

#include <QPointer>

#include <utility>

#include "features/shift/data/shift_repository.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

CountDrawerOpenings::CountDrawerOpenings(ShiftRepository& shifts, std::shared_ptr<CountScreenSession> session,
                                         QString reason, QObject* parent)
    : QObject(parent), _shifts(shifts), _session(std::move(session)), _reason(std::move(reason)) {}

bool CountDrawerOpenings::allowed() const { return _session->mayOpenDrawer(); }

namespace {
// One no-sale row; a failure is reported and the count goes on. Free of the
// screen's object, which may be gone by the time a later row is written.
QCoro::Task<> writeNoSale(ShiftRepository& shifts, QString reason, QString shiftId, QString staffId) {
  try {
    co_await shifts.recordCashMovement(0, std::nullopt, reason, shiftId, staffId, CashMovementType::noSale);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QString::fromUtf8("no sale while counting"));
  }
}
}  // namespace

QCoro::Task<bool> CountDrawerOpenings::open(std::optional<QString> shiftId, QString staffId) {
  if (!allowed()) co_return false;
  QPointer<CountDrawerOpenings> self(this);
  const Instant at = tillNow();
  if (shiftId) {
    co_await writeNoSale(_shifts, _reason, *shiftId, staffId);
  } else {
    // Only the number of held openings is used later; the time itself goes into the journal entry.
    _waiting.append(at);
    TillJournalEntry entry;
    entry.event = TillJournalEvent::drawerOpened;
    entry.staffId = staffId;
    entry.occurredAt = at;
    entry.reason = _reason;
    _session->journal(entry);
  }
  if (!self) co_return false;
  // This copy keeps the session alive while the drawer opens, even if the screen's object goes
  // meanwhile.
  std::shared_ptr<CountScreenSession> session = _session;
  const bool opened = co_await session->openDrawerForCash();
  if (self && !opened) emit self->drawerStuck();
  co_return opened;
}

QCoro::Task<> CountDrawerOpenings::recordWaiting(QString shiftId, QString staffId) {
  const int count = waiting();
  // Emptied before the first wait, so a second call cannot write the same openings again. Three
  // held openings give three rows of 0 pence.
  _waiting.clear();
  ShiftRepository& shifts = _shifts;
  const QString reason = _reason;
  for (int i = 0; i < count; ++i) co_await writeNoSale(shifts, reason, shiftId, staffId);
}
