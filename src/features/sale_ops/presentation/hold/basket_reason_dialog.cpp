#include "features/sale_ops/presentation/hold/basket_reason_dialog.h"

#include <QQuickItem>
#include <QVariantMap>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/sale_ops/domain/refund_figures.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

BasketReasonUse BasketReasonUse::hold() {
  return {QStringLiteral("Hold this sale?"), QStringLiteral("Hold sale"), QStringLiteral("hold"),
          QStringLiteral("confirm-hold"), QStringLiteral("hold")};
}

BasketReasonUse BasketReasonUse::voidSale() {
  return {QStringLiteral("Void this sale?"), QStringLiteral("Void sale"), QStringLiteral("void-transaction"),
          QStringLiteral("confirm-void-transaction"), QStringLiteral("void")};
}

BasketReasonController::BasketReasonController(BasketReasonUse use, ReasonList* reasons, bool needsReason,
                                               int itemCount, std::int64_t totalPence, QObject* parent)
    : QObject(parent),
      _use(std::move(use)),
      _reasons(reasons),
      _needsReason(needsReason),
      _summary(itemCountText(itemCount)),
      _totalPence(totalPence) {
  if (_reasons) {
    connect(_reasons, &ReasonList::listChanged, this, [this] {
      emit faceChanged();
      emit typedChanged();
    });
  }
}

BasketReasonController::~BasketReasonController() {
  if (_closeTimer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_closeTimer);
}

QString BasketReasonController::total() const { return formatPence(_totalPence); }

QString BasketReasonController::face() const {
  if (!_needsReason) return QStringLiteral("none");
  if (!_reasons || !_reasons->loaded()) return QStringLiteral("loading");
  return _reasons->reasons().isEmpty() ? QStringLiteral("typed") : QStringLiteral("chips");
}

QVariantList BasketReasonController::chips() const {
  QVariantList chips = _reasons ? _reasons->chips() : QVariantList();
  for (QVariant& chip : chips) {
    QVariantMap map = chip.toMap();
    map.insert(QStringLiteral("key"), _use.keyPrefix + QStringLiteral("-reason-") + map.value("value").toString());
    chip = map;
  }
  return chips;
}

void BasketReasonController::setTyped(const QString& text) {
  const QString limited = text.left(kTypedLimit);
  if (limited == _typed) return;
  _typed = limited;
  emit typedChanged();
}

std::optional<ReasonAnswer> BasketReasonController::current() const {
  if (!_needsReason) return ReasonAnswer{};
  if (_chosen) return _chosen;
  if (face() != QLatin1String("typed")) return std::nullopt;
  const QString text = _typed.trimmed();
  if (text.isEmpty()) return std::nullopt;
  return ReasonAnswer{std::nullopt, text};
}

void BasketReasonController::choose(const QString& id) {
  if (_closed || _chosen || !_reasons) return;
  for (const CashReason& reason : _reasons->reasons()) {
    if (reason.id != id) continue;
    _chosen = ReasonAnswer{reason.id, reason.name};
    emit chosenChanged();
    emit typedChanged();
    // The chosen chip shows a moment before the dialog closes.
    _timerClock = &clockSeam();
    _closeTimer = _timerClock->schedule(kCloseAfterChoice, [this] {
      _closeTimer = 0;
      _finish(_chosen);
    });
    return;
  }
}

void BasketReasonController::confirm() {
  if (_closed || face() == QLatin1String("chips")) return;
  if (const std::optional<ReasonAnswer> answer = current()) _finish(answer);
}

void BasketReasonController::dismiss() { _finish(std::nullopt); }

void BasketReasonController::_finish(std::optional<ReasonAnswer> answer) {
  if (_closed) return;
  _closed = true;
  if (_closeTimer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_closeTimer);
  _closeTimer = 0;
  _answer = std::move(answer);
  emit closed();
}

namespace {

QCoro::Task<std::optional<ReasonAnswer>> showBasketReason(QQuickItem* over, BasketReasonUse use, ReasonList* list,
                                                          const BasketPtr& basket,
                                                          const std::optional<TillSettings>& settings) {
  // While the settings load, holding and voiding both need a reason.
  const bool needs = settings ? settings->needsReason(use.reasonKind) : true;
  auto* controller = new BasketReasonController(std::move(use), list, needs, basket ? basket->itemCount() : 0,
                                                basket ? basket->subtotalPence() - basket->discountPence() : 0);
  QPointer<BasketReasonController> alive(controller);
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/SaleOps/presentation/hold/BasketReasonDialog.qml"), controller,
                     "the reason dialog");
  co_await qCoro(controller, &BasketReasonController::closed);
  std::optional<ReasonAnswer> answer = alive ? alive->answer() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return answer;
}

}  // namespace

QCoro::Task<std::optional<ReasonAnswer>> showHoldSaleDialog(QQuickItem* over, BasketPtr basket, ShiftReasonLists& lists,
                                                            std::optional<TillSettings> settings) {
  co_return co_await showBasketReason(over, BasketReasonUse::hold(), lists.holdReasons(), basket, settings);
}

QCoro::Task<std::optional<ReasonAnswer>> showVoidTransactionDialog(QQuickItem* over, BasketPtr basket,
                                                                   ShiftReasonLists& lists,
                                                                   std::optional<TillSettings> settings) {
  co_return co_await showBasketReason(over, BasketReasonUse::voidSale(), lists.voidReasons(), basket, settings);
}
