/*
 * Decides when the Z panel stands over the sale screen and what it says. The constructor takes a
 * first reading and follow() ties later ones to change signals, each ending in changed() so that
 * bindings read again. Only the shown flag is kept; texts and button states come from the facts at
 * each call.
 */
#include "features/sale_screen/presentation/screen/z_due_panel.h"

#include <QLocale>

#include "keelson/format/shop_time.h"

ZDuePanelController::ZDuePanelController(const ZDueFacts& facts, QObject* parent) : QObject(parent), _in(facts) {
  refresh();
}

void ZDuePanelController::follow(QObject* source, const char* changedSignal) {
  if (source) connect(source, changedSignal, this, SLOT(refresh()));
}

void ZDuePanelController::refresh() {
  // A Z that falls due during a sale waits for the sale to end.
  _shown = _in.zDue() && _in.basketEmpty() && !_in.saving() && !_in.wastage();
  // Sent even when the flag stays the same, because the texts and buttons hang on this signal too.
  emit changed();
}

QString ZDuePanelController::openedAt() const {
  const std::optional<Shift> shift = _in.shift();
  if (!shift) return {};
  const QLocale english(QLocale::English, QLocale::UnitedKingdom);
  return english.toString(shopTime(shift->openedAt).toQDateTime(), QStringLiteral("ddd d MMM, h:mm AP"));
}

QString ZDuePanelController::till() const {
  const std::optional<int> number = _in.tillNumber();
  return number ? QStringLiteral("Till ") + QString::number(*number) : QString();
}

bool ZDuePanelController::runShown() const { return _in.rules().offered(); }

bool ZDuePanelController::runEnabled() const { return runShown() && _in.mayCloseTill(); }

QString ZDuePanelController::note() const {
  if (runShown()) return {};
  return _in.rules().why.value_or(QString());
}

void ZDuePanelController::runZ() {
  if (_shown && runEnabled()) emit runZWanted();
}

void ZDuePanelController::lock() {
  if (_shown) emit lockWanted();
}
