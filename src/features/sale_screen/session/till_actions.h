// The sale screen's till actions: everything staff do on the sale screen that
// is not a scan, a product key or a pay key, whether it comes from the action
// bar, an action key or the Menu. The owner builds one part per job over the
// same places and collaborators; each part decides whether its steps may
// run, asks for approval and reasons, changes the open sale or the shift
// records, opens the drawer where money moves, and tells staff the outcome.
// The screen shows what `toast` says and gives the focus back to the product
// box on `refocus`.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "features/sale_screen/session/action_part.h"
#include "features/sale_screen/session/cash_actions.h"
#include "features/sale_screen/session/charge_actions.h"
#include "features/sale_screen/session/open_sale_actions.h"
#include "features/sale_screen/session/shift_actions.h"
#include "features/sale_screen/session/till_doors.h"
#include "features/sale_screen/session/wastage_actions.h"
#include "keelson/widgets/toasts.h"

class TillActions : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool paying READ paying NOTIFY payingChanged)
  Q_PROPERTY(bool paymentWindowOpen READ paymentWindowOpen NOTIFY payingChanged)

 public:
  TillActions(TillActionPlaces places, TillCollaborators with, QObject* parent = nullptr);
  ~TillActions() override;

  [[nodiscard]] TillDoors& doors() { return *_doors; }
  [[nodiscard]] OpenSaleActions& sale() { return *_sale; }
  [[nodiscard]] ChargeActions& charging() { return *_charging; }
  [[nodiscard]] const ChargeActions& charging() const { return *_charging; }
  [[nodiscard]] CashActions& cash() { return *_cash; }
  [[nodiscard]] WastageActions& wastage() { return *_wastage; }
  [[nodiscard]] ShiftActions& shift() { return *_shift; }

  // A payment window is open or a paid sale is being finished.
  [[nodiscard]] bool paying() const { return _charging->paying(); }
  [[nodiscard]] bool paymentWindowOpen() const { return _charging->paymentWindowOpen(); }
  // Lines, a cash line, tenders, a save or a payment window: a sale is under way.
  [[nodiscard]] bool saleOpen() const;
  // Says "Finish this sale first" and answers true while a sale is open.
  bool refuseWhileSelling();

 signals:
  void toast(const QString& message, ToastKind kind, bool always = false);
  // The keyboard focus goes back to the product box.
  void refocus();
  // The Z reminder sound should play (not while paying).
  void zReminderSound();
  void payingChanged();
  // A message for the window's overlay, shown even when the sale screen has gone.
  void overlayToast(const QString& message, ToastKind kind);

 private:
  ActionContext _context;
  std::unique_ptr<TillDoors> _doors;
  std::unique_ptr<OpenSaleActions> _sale;
  std::unique_ptr<ChargeActions> _charging;
  std::unique_ptr<CashActions> _cash;
  std::unique_ptr<WastageActions> _wastage;
  std::unique_ptr<ShiftActions> _shift;
};
