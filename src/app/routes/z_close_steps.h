// The Z close over the sale screen, and what it asks of the rest of the till:
// the end-of-day question, the X count inside the Z, the sales still to send,
// the card payment still waiting and the send-now of the sync.
#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/routes/screen_place.h"
#include "features/shift/presentation/z_close_controller.h"

class ScreenShiftCounts;

class ScreenZCloseSteps final : public ZCloseSteps {
 public:
  ScreenZCloseSteps(const ScreenPlace& place, ScreenShiftCounts& counts) : _place(place), _counts(counts) {}

  QCoro::Task<bool> closeQuestion(QString question) override;
  // The sales on hold of the Z's tills, voided over the Z before it goes on
  // to its checks again.
  QCoro::Task<int> heldSalesAtZ(QList<QPair<QString, QString>> tills) override;
  QCoro::Task<bool> runX() override;
  QCoro::Task<void> salesNotSent() override;
  QCoro::Task<bool> cardPending() override;
  void sendNow() override;

 private:
  const ScreenPlace& _place;
  ScreenShiftCounts& _counts;
};

// Shows the Z close for the signed-in member: true when this till's shift
// was closed.
QCoro::Task<bool> runZClose(const ScreenPlace& place, ScreenShiftCounts& counts, bool resumed);
