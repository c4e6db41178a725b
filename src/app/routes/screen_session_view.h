// What the till actions read of the session while the sale screen is up:
// the signed-in person, the open shift, the settings and layout in force,
// the payment under way and the screen's own state, read afresh on each call;
// and the screen's product box and frames.
#pragma once

#include <memory>

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"

class ScreenSessionView : public TillSessionView, public ProductBox, public ActionSurroundings {
 public:
  explicit ScreenSessionView(const ScreenPlace& place);
  ~ScreenSessionView() override;

  [[nodiscard]] std::optional<StaffMember> signedIn() const override;
  [[nodiscard]] std::optional<Shift> openShift() const override;
  [[nodiscard]] std::optional<TillSettings> tillSettings() const override;
  [[nodiscard]] bool training() const override;
  [[nodiscard]] bool tendersTaken() const override;
  [[nodiscard]] bool paymentSaving() const override;
  [[nodiscard]] bool mounted() const override;
  [[nodiscard]] bool zOverdue() const override;
  [[nodiscard]] std::optional<PosTemplate> layout() const override;
  [[nodiscard]] QList<TillAction> quickKeyActions() const override;
  [[nodiscard]] QString voucherName() const override;
  [[nodiscard]] bool voucherOpensDrawer() const override;
  [[nodiscard]] std::optional<PaymentState> paymentState() const override;
  [[nodiscard]] bool paysOnScreen() const override;
  [[nodiscard]] bool cardWindowOpen() const override;
  [[nodiscard]] bool onTop() const override;
  [[nodiscard]] QList<AbandonedCard> cardNews() const override;
  [[nodiscard]] std::optional<ClosedByStoreZ> closedByStoreZ() const override;
  [[nodiscard]] bool zLocked() const override;
  [[nodiscard]] bool leftOpen() const override;
  [[nodiscard]] SafeDropLevel safeDropLevel() const override;
  [[nodiscard]] std::optional<QString> remoteSupportRequest() const override;
  [[nodiscard]] bool cashbackKeyOffered() const override;

  [[nodiscard]] QString productBoxText() const override;
  void clearProductBox() override;

  QCoro::Task<void> nextFrame() override;
  void changeQueued() override;

 private:
  struct Sources;
  const ScreenPlace& _place;
  std::unique_ptr<Sources> _s;
};
