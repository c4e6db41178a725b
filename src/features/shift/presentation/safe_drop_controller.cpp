/*
 * Walks staff through two steps on one keypad: the can number first, then the amount that stays in
 * the till. _padOnCan decides which text a key edits and what the main button does, and the drop
 * is worked out from _stays whenever it is asked for. main moves from the first step to the
 * second, then stores the result and emits closed, which showSafeDropDialog waits for.
 */
#include "features/shift/presentation/safe_drop_controller.h"

#include <QPointer>
#include <QQuickItem>

#include <algorithm>

#include <qcoro/qcorosignal.h>

#include "features/shift/domain/keyed_reference.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

namespace {
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

SafeDropController::SafeDropController(std::int64_t countedPence, std::int64_t staysPence, QObject* parent)
    : QObject(parent), _countedPence(countedPence), _padOnCan(true) {
  // A count of 12000 with 15000 to stay starts at 12000; a negative amount becomes 0, which leaves
  // _stays empty.
  const std::int64_t stays = std::max<std::int64_t>(0, std::min(countedPence, staysPence));
  if (stays > 0) _stays = moneyFromDigits(QString::number(stays));
}

QString SafeDropController::countedText() const { return formatPence(_countedPence); }

std::int64_t SafeDropController::staysPence() const { return _stays.isEmpty() ? 0 : parsePence(_stays).value_or(0); }

QString SafeDropController::staysText() const { return formatPence(staysPence()); }

std::int64_t SafeDropController::dropPence() const { return staysTooMuch() ? 0 : _countedPence - staysPence(); }

QString SafeDropController::dropText() const { return formatPence(dropPence()); }

QString SafeDropController::failureNote() const {
  return staysTooMuch() ? QStringLiteral("That is more than you counted.") : QString();
}

QString SafeDropController::mainKey() const {
  return _padOnCan ? QStringLiteral("safe-drop-next") : QStringLiteral("safe-drop-ok");
}

QString SafeDropController::mainLabel() const {
  return _padOnCan ? QStringLiteral("Next") : QStringLiteral("Confirm safe drop");
}

// Going on from the can step needs a can, but a drop of 0 can be confirmed without one.
bool SafeDropController::mainEnabled() const {
  const bool canGiven = !_can.trimmed().isEmpty();
  if (_padOnCan) return canGiven;
  return !staysTooMuch() && (dropPence() == 0 || canGiven);
}

void SafeDropController::key(const QString& key) {
  if (_closed) return;
  if (_padOnCan) {
    _can = keyReference(_can, key);
    emit changed();
    emit canFocus(true);
    return;
  }
  // The first digit replaces the amount the screen started with.
  const bool digit = !key.isEmpty() && std::all_of(key.cbegin(), key.cend(), isDigit);
  // With 100.00 prefilled, "5" starts a new amount while "del" edits the one shown; after either
  // key the replacing is over.
  if (_prefilled && digit) _stays.clear();
  _prefilled = false;
  _stays = keyMoney(_stays, key);
  emit changed();
}

void SafeDropController::setCan(const QString& text) {
  const QString kept = canNumberFrom(text);
  if (kept == _can) return;
  _can = kept;
  emit changed();
}

void SafeDropController::padToCan() {
  if (_padOnCan) return;
  _padOnCan = true;
  emit changed();
}

void SafeDropController::padToStays() {
  // Sent before the check, so the field gives up the focus even when the pad is already on the
  // amount.
  emit canFocus(false);
  if (!_padOnCan) return;
  _padOnCan = false;
  emit changed();
}

void SafeDropController::main() {
  if (!mainEnabled() || _closed) return;
  if (_padOnCan) {
    padToStays();
    return;
  }
  const std::int64_t drop = dropPence();
  // The result is set before closed goes out because the waiting dialog code reads it on resuming.
  // A drop of 0 carries no can, even if one was keyed.
  _result = drop > 0 ? SafeDropResult{drop, _can.trimmed()} : SafeDropResult{};
  _closed = true;
  emit closed();
}

QCoro::Task<SafeDropResult> showSafeDropDialog(QQuickItem* over, std::int64_t countedPence, std::int64_t staysPence) {
  if (!over) co_return SafeDropResult{};
  auto* screen = new SafeDropController(countedPence, staysPence);
  QPointer<SafeDropController> alive(screen);
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QString::fromUtf8("Vantrel/Shift/presentation/SafeDropDialog.qml"), screen, "the safe drop");
  // If closed has already been emitted, waiting for it here would not end.
  if (!alive->isClosed()) co_await qCoro(screen, &SafeDropController::closed);
  const std::optional<SafeDropResult> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result.value_or(SafeDropResult{});
}
