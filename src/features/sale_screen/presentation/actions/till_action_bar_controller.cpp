/*
 * Turns the layout's bar entries into maps for QML and starts an entry's operation when tapped.
 * The list is a snapshot, filled once on construction and renewed only by refresh.
 */
#include "features/sale_screen/presentation/actions/till_action_bar_controller.h"

#include <QVariantMap>

#include <qcoro/qcorotask.h>

TillActionBarController::TillActionBarController(TillActions& actions, std::function<bool()> anyOnHold, QObject* parent)
    : QObject(parent), _actions(actions), _anyOnHold(std::move(anyOnHold)) {
  refresh();
}

void TillActionBarController::refresh() {
  QVariantList entries;
  // An empty `anyOnHold` function counts as no held sale; calling it would throw.
  for (const BarEntry& entry : _actions.doors().barEntries(_anyOnHold && _anyOnHold())) {
    entries << QVariantMap{
        {QStringLiteral("id"), entry.id},           {QStringLiteral("label"), entry.label},
        {QStringLiteral("icon"), entry.icon},       {QStringLiteral("enabled"), entry.enabled},
        {QStringLiteral("heldDot"), entry.heldDot}, {QStringLiteral("key"), QStringLiteral("bar-") + entry.id}};
  }
  // An unchanged list sends no signal, so repeated refreshes do not make the bar redraw.
  if (entries == _entries) return;
  _entries = entries;
  emit entriesChanged();
}

void TillActionBarController::run(const QString& id) {
  QCoro::connect(_actions.doors().runBarEntry(id), this, [] {});
}
