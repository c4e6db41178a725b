// What the drawer-count screens are built from: the shift records, the
// session's shift and signed-in person, the till, the drawer and the few
// session actions they call. The composition root fills it in.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "features/shift/domain/shift.h"
#include "features/shift/presentation/count_drawer_openings.h"
#include "keelson/platform/value_notifier.h"

class CountDrawer;
class ShiftReasonLists;
class ShiftRepository;

struct CountScreenInputs {
  ShiftRepository* shifts = nullptr;
  // The session's open shift; setting it moves the shell on from the open-till screen.
  ValueNotifierOf<std::optional<Shift>>* currentShift = nullptr;
  // The signed-in person's staff id, or none.
  std::function<std::optional<QString>()> signedInStaffId;
  // The till as enrolled (training copy in training mode), or none.
  std::function<std::optional<TillIdentity>()> till;
  // Tells the sync status that a write is queued.
  std::function<void()> writeQueued;

  // --- Used by the open-till screen ---
  ShiftReasonLists* reasons = nullptr;
  CountDrawer* drawer = nullptr;
  // Whether the signed-in person may open the drawer without a sale.
  std::function<bool()> mayOpenDrawer;
  // Journals a drawer opening made before the till has a shift.
  CountDrawerOpenings::JournalWriter journal;
  // Runs one sync pass now.
  std::function<void()> syncNow;
  // Whether the person asked to open the till by hand (no opening by itself).
  std::function<bool()> openByHand;
  // Asks for the approval to reopen the till after the day's Z: the
  // approver's staff id, or none when nobody approved.
  std::function<QCoro::Task<std::optional<QString>>()> approveReopen;
  // Asks to leave training mode.
  std::function<void()> exitTraining;
};
