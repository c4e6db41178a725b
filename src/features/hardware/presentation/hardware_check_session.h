// What the System diagnostics dialog and its forms read of the session and
// ask of it, one small interface per concern, each implemented once by the
// session (or, for the forms' way back, by the dialog).
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/hardware/domain/monitor_info.h"

// Whether the card machine linked to this till is still being looked up.
class CardMachineLookUp {
 public:
  virtual ~CardMachineLookUp() = default;
  [[nodiscard]] virtual bool lookingUp() const = 0;
};

// The customer display's monitors and its test.
class CustomerDisplayCheck {
 public:
  virtual ~CustomerDisplayCheck() = default;
  // This PC's monitors; none while they cannot be had.
  [[nodiscard]] virtual std::optional<QList<MonitorInfo>> monitorList() const = 0;
  // What the display card says of the monitors, with `chosenScreen` the one
  // set up for the display.
  [[nodiscard]] virtual DisplayMonitors monitors(const std::optional<QString>& chosenScreen) const = 0;
  // Shows the test on the customer display; fails when there is no screen for it.
  virtual QCoro::Task<> showTest() = 0;
};

// Asks staff "Did the drawer open?" when the till cannot tell by itself.
class DrawerQuestion {
 public:
  virtual ~DrawerQuestion() = default;
  virtual QCoro::Task<bool> askDrawerOpened() = 0;
};

// Who lets the practice card machine be the till's card machine. It approves
// every card payment and charges nothing, so on a live till someone entitled
// must approve the choice, and a saved choice goes into the till journal.
class PracticeMachineApproval {
 public:
  virtual ~PracticeMachineApproval() = default;
  // The id of whoever approved it, or none when nobody did.
  virtual QCoro::Task<std::optional<QString>> approvePracticeMachine() = 0;
  // Journals the practice machine saved as the card machine, approved by `approvedBy`.
  virtual QCoro::Task<void> practiceMachineChosen(QString approvedBy) = 0;
};

// Where a set-up form returns when staff are done with it.
class SetUpFormHost {
 public:
  virtual ~SetUpFormHost() = default;
  virtual void backToList() = 0;
};
