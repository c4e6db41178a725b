// Wastage mode from the sale screen: starting it with approval, stopping it
// (asking first when goods are collected), and recording what is written off.
#pragma once

#include <qcoro/qcorotask.h>

#include "features/sale_screen/session/action_part.h"

class WastageActions : public ActionPart {
 public:
  explicit WastageActions(ActionContext& context) : ActionPart(context) {}

  QCoro::Task<void> startWastage();
  QCoro::Task<void> stopWastage();
  QCoro::Task<void> recordWastage();
};
