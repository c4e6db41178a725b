/*
 * Builds the sale screen's step objects around one shared ScreenPlace and hands them out as a
 * single set of collaborators. The steps are made once, in the constructor, and collaborators()
 * only points each role at one of them. Some objects fill several roles, so state kept in one of
 * them is common to those roles.
 */
#include "app/routes/till_action_steps.h"

#include "app/permissions/guard_providers.h"
#include "app/session/device_providers.h"
#include "keelson/platform/provider_container.h"

// Members are built in the order the header declares them, whatever the order here. _place must
// stay first because the others are made from it, and _payment must follow _approvals, _drawer and
// _cash. Steps such as _shift and _doors keep a reference to _place, so this object has to stay
// where it was built.
TillActionSteps::TillActionSteps(SaleScreenParts& parts)
    : _place(parts),
      _session(_place),
      _approvals(_place.container().read(actionGuardProvider)),
      _drawer(_place.container().read(tillDevicesProvider)),
      _dialogs(_place),
      _cash(_place),
      _wastage(_place),
      _payment(_place, _approvals, _drawer, _cash),
      _shift(_place),
      _counts(_place),
      _doors(_place),
      _backOffice(_place),
      _lines(_place),
      _priceCheck(_place),
      _training(_place) {}

TillCollaborators TillActionSteps::collaborators() {
  // _shift answers for both the Z rules and the shift steps, and _doors for both the doors and
  // support.
  return TillCollaborators{.session = _session,
                           .approvals = _approvals,
                           .drawer = _drawer,
                           .questions = _dialogs,
                           .refunds = _dialogs,
                           .cash = _cash,
                           .wastage = _wastage,
                           .zRules = _shift,
                           .payment = _payment.steps(),
                           .counts = _counts,
                           .shift = _shift,
                           .doors = _doors,
                           .productCheck = _priceCheck,
                           .backOffice = _backOffice,
                           .training = _training,
                           .support = _doors,
                           .lines = _lines,
                           .productBox = _session,
                           .surroundings = _session,
                           .planned = _planned};
}
