// What the drawer-count screens are built from: the shift records, the
// session's shift, and what they read of the session and ask of it (the
// signed-in person, the till, the drawer and the few session steps they call).
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "features/shift/domain/shift.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/receipt/till_journal_entry.h"

class QQuickItem;
class ShiftReasonLists;
class ShiftRepository;

// What the count screens read of the session and the steps they ask of it;
// the session implements it once.
class CountScreenSession {
 public:
  virtual ~CountScreenSession() = default;
  // The signed-in person's staff id, or none.
  [[nodiscard]] virtual std::optional<QString> signedInStaffId() const = 0;
  // The till as enrolled (training copy in training mode), or none.
  [[nodiscard]] virtual std::optional<TillIdentity> till() const = 0;
  // Whether a sale is open on the till (lines or a cash line on it): an X
  // or a Z is never run over one, since its money would land in neither shift.
  [[nodiscard]] virtual bool saleOpen() const = 0;
  // Tells the sync status that a write is queued.
  virtual void writeQueued() = 0;
  // Whether the signed-in person may open the drawer without a sale.
  [[nodiscard]] virtual bool mayOpenDrawer() const = 0;
  // Journals a drawer opening made before the till has a shift.
  virtual void journal(const TillJournalEntry& entry) = 0;
  // Runs one sync pass now.
  virtual void syncNow() = 0;
  // Whether the person asked to open the till by hand (no opening by itself).
  [[nodiscard]] virtual bool openByHand() const = 0;
  // Asks for the approval to reopen the till after the day's Z, over the
  // screen `over`: the approver's staff id (the signed-in person's when they
  // may reopen), or none when nobody approved.
  virtual QCoro::Task<std::optional<QString>> approveReopen(QQuickItem* over) = 0;
  // The same for a safe drop.
  virtual QCoro::Task<std::optional<QString>> approveSafeDrop(QQuickItem* over) = 0;
  // Opens the till's drawer for a count; false when there is no drawer or it
  // did not open.
  virtual QCoro::Task<bool> openDrawerForCash() = 0;
  // Asks over `over` whether to leave training and leaves on yes; false
  // outside training, where the screen says so.
  virtual bool exitTraining(QQuickItem* over) = 0;
};

struct CountScreenInputs {
  ShiftRepository* shifts = nullptr;
  // The session's open shift; setting it moves the shell on from the open-till screen.
  ValueNotifierOf<std::optional<Shift>>* currentShift = nullptr;
  // What the screens read of the session and ask of it; always given.
  std::shared_ptr<CountScreenSession> session;

  // Used by the open-till screen.
  ShiftReasonLists* reasons = nullptr;
};
