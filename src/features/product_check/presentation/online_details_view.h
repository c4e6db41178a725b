// The online details panel as its view draws it, and the taps it passes
// back: each differing detail with staff's value and the online one, which of
// the pair is selected, and whether "Keep all online" or "Keep all mine" is.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include "features/product_check/domain/online_details.h"

// The form that owns the rows: it changes its choices and rebuilds the panel.
class OnlineDetailsActions {
 public:
  virtual void useOnline(OnlineDetail detail) = 0;
  virtual void keepMine(OnlineDetail detail) = 0;
  virtual void keepAllOnline() = 0;
  virtual void keepAllMine() = 0;

 protected:
  ~OnlineDetailsActions() = default;
};

// Empty when there are no rows. Otherwise "rows" in the panel's order (key
// (the detail's name), label, ours, online, newCategory, used), "allOnline"
// (every row uses the online value) and "allMine" (none does).
QVariantMap onlineDetailsForView(const QList<OnlineDetailLine>& lines);

// Hands a row's tap ("Use online" when `online`, else "Keep mine") to the
// form; false for a key that names no detail.
bool chooseDetail(const QString& key, bool online, OnlineDetailsActions& actions);
