// The till's other doors from the sale screen: locking and leaving the till,
// the profile, the receipt history and a reprint, the system diagnostics,
// remote support (answering a request; asking for one is not in this build
// yet and says so) and the getting-started guide; and the action keys that
// move through the sale's lines, which reach the screen's line editor.
#pragma once

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"

class ScreenDoorSteps : public TillDoorSteps, public ContactSupport {
 public:
  explicit ScreenDoorSteps(const ScreenPlace& place) : _place(place) {}

  void lockTill() override;
  QCoro::Task<void> exitTill() override;
  QCoro::Task<bool> profile() override;
  QCoro::Task<void> receiptHistory() override;
  QCoro::Task<void> reprintLast() override;
  QCoro::Task<void> hardwareCheck() override;
  QCoro::Task<void> remoteSupport() override;
  QCoro::Task<void> gettingStarted() override;
  QCoro::Task<void> contactSupport() override;

 private:
  const ScreenPlace& _place;
};

class LineEditorMoves : public LineMoves {
 public:
  explicit LineEditorMoves(const ScreenPlace& place) : _place(place) {}

  void moveLine(int step) override;
  void discountLine() override;

 private:
  const ScreenPlace& _place;
};
