// The doors into the till actions: the action bar's entries, the layout's
// action keys and the Menu's tiles, each routed to the step it starts.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale_screen/domain/actions/menu_tiles.h"
#include "features/sale_screen/session/action_part.h"

class TillDoors : public ActionPart {
 public:
  explicit TillDoors(ActionContext& context) : ActionPart(context) {}

  [[nodiscard]] QList<BarEntry> barEntries(bool anyOnHold) const;
  // Runs the operation of a bar entry by its id; a disabled entry does nothing.
  QCoro::Task<void> runBarEntry(QString id);
  QCoro::Task<void> runAction(TillAction action, std::optional<QString> keyLabel = std::nullopt,
                              std::optional<QString> reasonKey = std::nullopt);
  // The tiles the Menu shows now, and those the signed-in person may not use themselves.
  [[nodiscard]] QList<MenuAction> menuContents() const;
  [[nodiscard]] QSet<QString> ownPermissionOff(const QList<MenuAction>& tiles) const;
  QCoro::Task<void> menu();
  QCoro::Task<void> runMenuAction(QString id);

 private:
  QCoro::Task<void> _productCheck(ProductCheckWay way);
  QCoro::Task<void> _backOffice();
  QCoro::Task<void> _zRead();
  QCoro::Task<void> _profile();
};
