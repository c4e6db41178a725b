// What every part of the till actions shares: the places they change (the
// open sale, its cash lines, wastage mode, the shift and sale records), the
// collaborators they reach, and the few checks and words each step begins or
// ends with (may it run now, ask approval, tell staff, give the focus back).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/data/sale_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/session_values.h"
#include "features/sale_screen/domain/actions/till_action_rules.h"
#include "features/sale_screen/domain/actions/wastage_mode.h"
#include "features/sale_screen/session/prk_scanner.h"
#include "features/sale_screen/session/till_collaborators.h"
#include "features/shift/data/shift_repository.h"
#include "features/shift/data/z_due_store.h"
#include "keelson/widgets/toasts.h"

struct TillActionPlaces {
  BasketNotifier& basket;
  CashLines& cashLines;
  ValueNotifierOf<std::optional<int>>& cashLineSelected;
  WastageModeHolder& wastage;
  // The receipt-printing switch a printer key flips.
  PrinterSwitch& printer;
  std::shared_ptr<ShiftRepository> shifts;
  std::shared_ptr<SaleRepository> sales;
  // None where reminders are not remembered on this PC.
  std::shared_ptr<ZDueStore> zDue{};
  // None where the shop has no loyalty scheme on this till.
  std::shared_ptr<PrkScanner> prk{};
};

class TillActions;

struct ActionContext {
  TillActionPlaces places;
  TillCollaborators with;
  TillActions& owner;
};

class ActionPart {
 protected:
  explicit ActionPart(ActionContext& context) : _places(context.places), _with(context.with), _owner(context.owner) {}

  [[nodiscard]] TillSettings _settings() const;
  [[nodiscard]] bool _mounted() const { return _with.session.mounted(); }
  [[nodiscard]] bool _tendersTaken() const { return _with.session.tendersTaken(); }
  // The id of whoever is signed in, none when nobody is.
  [[nodiscard]] std::optional<QString> _signedInId() const;
  void _toast(const QString& message, ToastKind kind, bool always = false);
  void _refocus();
  // Says the words and gives the focus back.
  void _refuse(const QString& message, ToastKind kind = ToastKind::warning);
  // Says why a sale with a tender may not be held or voided, and answers true.
  bool _refuseWhileTendered();
  bool _refuseWhileSelling();
  // A step that got no answer (closed, refused) or whose screen went stops
  // here, giving the focus back while the screen is shown; true: stop.
  bool _stopped(bool answered);
  void _failed(const QString& phrase, const std::optional<QString>& fallback = std::nullopt);
  QCoro::Task<std::optional<StaffMember>> _approve(QString step,
                                                   std::optional<std::int64_t> amountPence = std::nullopt);

  TillActionPlaces& _places;
  TillCollaborators& _with;
  TillActions& _owner;
};
