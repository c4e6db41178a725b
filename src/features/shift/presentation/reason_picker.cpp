/*
 * Asks staff for one reason and hands back a single answer. A tapped chip, a typed text and a
 * dismissal all end in finish, which stores the answer and emits closed; the show functions wait
 * for that signal and then read the answer. Which face shows follows the live list, so it can
 * change while the picker is open.
 */
#include "features/shift/presentation/reason_picker.h"

#include <QQuickItem>
#include <QVariantMap>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "keelson/errors.h"
#include "keelson/widgets/dialog_opening.h"

ReasonPickerUse ReasonPickerUse::noSale() {
  return {QString::fromUtf8("No sale"), QString::fromUtf8("no-sale"), QString::fromUtf8("Open drawer"),
          QString::fromUtf8("no-sale-open"), QString::fromUtf8("point_of_sale")};
}

ReasonPickerUse ReasonPickerUse::noFloat() {
  return {QString::fromUtf8("No float"), QString::fromUtf8("no-float"), QString::fromUtf8("Open till"),
          QString::fromUtf8("no-float-open"), QString::fromUtf8("lock_open")};
}

ReasonPicker::ReasonPicker(ReasonPickerUse use, ReasonList* list, QObject* parent)
    : QObject(parent), _use(std::move(use)), _list(list) {
  if (_list) connect(_list, &ReasonList::listChanged, this, &ReasonPicker::faceChanged);
}

ReasonPicker::~ReasonPicker() {
  // The timer's callback holds this object, so it must not fire afterwards. The clock may be gone
  // first, hence the check.
  if (_closeTimer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_closeTimer);
}

ReasonPicker::Face ReasonPicker::face() const {
  if (!_list || !_list->loaded()) return Face::Loading;
  return _list->reasons().isEmpty() ? Face::Typed : Face::Chips;
}

QVariantList ReasonPicker::chips() const {
  QVariantList chips = _list ? _list->chips() : QVariantList();
  for (QVariant& chip : chips) {
    QVariantMap map = chip.toMap();
    map.insert(QString::fromUtf8("key"),
               _use.keyPrefix + QString::fromUtf8("-reason-") + map.value("value").toString());
    // toMap gave a copy, so the map must be written back. With prefix "no-sale" and id "7" the key
    // is "no-sale-reason-7".
    chip = map;
  }
  return chips;
}

void ReasonPicker::setTyped(const QString& text) {
  const QString limited = text.left(typedLimit());
  if (limited == _typed) return;
  _typed = limited;
  emit typedChanged();
}

void ReasonPicker::choose(const QString& id) {
  // The first tap wins: further taps during the pause are ignored, and an unknown id chooses
  // nothing.
  if (_closed || _chosen || !_list) return;
  for (const CashReason& reason : _list->reasons()) {
    if (reason.id != id) continue;
    _chosen = ReasonAnswer{reason.id, reason.name};
    emit chosenChanged();
    _timerClock = &clockSeam();
    _closeTimer = _timerClock->schedule(kCloseAfterChoice, [this] {
      // Cleared first, so finish does not cancel the timer that is now running.
      _closeTimer = 0;
      finish(_chosen);
    });
    return;
  }
}

void ReasonPicker::confirmTyped() {
  if (_closed || face() != Face::Typed || !canConfirm()) return;
  finish(ReasonAnswer{std::nullopt, _typed.trimmed()});
}

void ReasonPicker::dismiss() { finish(std::nullopt); }

// Takes effect once. A dismissal during the pause after a tap wins: it cancels the timer and the
// picker closes without an answer. The answer is stored before closed is emitted, because waiting
// code reads it then.
void ReasonPicker::finish(std::optional<ReasonAnswer> answer) {
  if (_closed) return;
  _closed = true;
  if (_closeTimer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_closeTimer);
  _closeTimer = 0;
  _answer = std::move(answer);
  emit closed();
}

QCoro::Task<std::optional<ReasonAnswer>> showReasonPicker(QQuickItem* over, ReasonPickerUse use, ReasonList* list) {
  auto* picker = new ReasonPicker(std::move(use), list);
  QPointer<ReasonPicker> alive(picker);
  QPointer<QQuickItem> dialog = openDialogOver(over, QString::fromUtf8("Vantrel/Shift/presentation/ReasonDialog.qml"),
                                               picker, "the reason picker");
  co_await qCoro(picker, &ReasonPicker::closed);
  std::optional<ReasonAnswer> answer = alive ? alive->answer() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return answer;
}

QCoro::Task<std::optional<ReasonAnswer>> showNoFloatReasonDialog(QQuickItem* over, ShiftReasonLists& lists) {
  co_return co_await showReasonPicker(over, ReasonPickerUse::noFloat(), lists.noFloatReasons());
}

// An empty ReasonAnswer means no reason was needed, while nullopt means the picker was dismissed
// or the screen went away during the settings read. The lists are used after that read, so they
// must outlive it.
QCoro::Task<std::optional<ReasonAnswer>> showNoSaleReasonDialog(QQuickItem* over, ShiftReasonLists& lists,
                                                                std::function<QCoro::Task<TillSettings>()> settings) {
  QPointer<QQuickItem> screen(over);
  TillSettings shop = TillSettings::fromRow(std::nullopt);
  try {
    shop = co_await settings();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QString::fromUtf8("no sale settings"));
  }
  if (!shop.needsReason(QString::fromUtf8("no_sale"))) co_return ReasonAnswer{};
  if (!screen) co_return std::nullopt;
  co_return co_await showReasonPicker(screen, ReasonPickerUse::noSale(), lists.noSaleReasons());
}
