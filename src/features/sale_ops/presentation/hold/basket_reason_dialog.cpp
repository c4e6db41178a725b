/*
 * Asks for confirmation, and a reason where one is needed, before the open sale is held or voided.
 * The controller wraps a ReasonPicker: the picker supplies the chips and the typed text, while the
 * controller keeps the tapped chip and decides through current() whether there is an answer yet.
 * Confirming, dismissing and the picker's own closing all end in _finish, which stores the answer
 * and emits closed. The two show functions differ only in their wording and list of reasons, and
 * share showBasketReason, which waits for that signal.
 */
#include "features/sale_ops/presentation/hold/basket_reason_dialog.h"

#include <QQuickItem>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/sale_ops/domain/refund_figures.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

// The values follow the order of the struct's fields. All five are strings, so a swapped pair
// would still compile.
BasketReasonUse BasketReasonUse::hold() {
  return {QStringLiteral("Hold this sale?"), QStringLiteral("Hold sale"), QStringLiteral("hold"),
          QStringLiteral("confirm-hold"), QStringLiteral("hold")};
}

// The reason kind is "void", while the keys use "void-transaction"; the settings are asked about
// the former.
BasketReasonUse BasketReasonUse::voidSale() {
  return {QStringLiteral("Void this sale?"), QStringLiteral("Void sale"), QStringLiteral("void-transaction"),
          QStringLiteral("confirm-void-transaction"), QStringLiteral("void")};
}

BasketReasonController::BasketReasonController(BasketReasonUse use, ReasonList* reasons, bool needsReason,
                                               int itemCount, std::int64_t totalPence, QObject* parent)
    : QObject(parent),
      _use(std::move(use)),
      _needsReason(needsReason),
      _summary(itemCountText(itemCount)),
      _totalPence(totalPence),
      _reasons(reasons),
      _picker(new ReasonPicker(
          ReasonPickerUse{_use.title, _use.keyPrefix, _use.confirmLabel, _use.confirmKey, QString()}, reasons, this)) {
  // canConfirm is announced by typedChanged and depends on the face too, so a change of face must
  // emit both signals or the button would keep its old state.
  connect(_picker, &ReasonPicker::faceChanged, this, [this] {
    emit faceChanged();
    emit typedChanged();
  });
  connect(_picker, &ReasonPicker::typedChanged, this, &BasketReasonController::typedChanged);
  // When the picker closes by itself, its answer becomes this dialog's answer.
  connect(_picker, &ReasonPicker::closed, this, [this] { _finish(_picker->answer()); });
}

QString BasketReasonController::total() const { return formatPence(_totalPence); }

BasketReasonController::Face BasketReasonController::face() const {
  // When no reason is needed the picker's state is ignored, whatever it has loaded.
  if (!_needsReason) return Face::None;
  switch (_picker->face()) {
    case ReasonPicker::Face::Loading:
      return Face::Loading;
    case ReasonPicker::Face::Chips:
      return Face::Chips;
    case ReasonPicker::Face::Typed:
      break;
  }
  return Face::Typed;
}

// An answer with nothing in it and no answer at all are different: the first means no reason is
// needed and confirming is allowed, the second keeps the confirm button off. While the reasons
// load there is no answer.
std::optional<ReasonAnswer> BasketReasonController::current() const {
  if (!_needsReason) return ReasonAnswer{};
  // None until a chip is tapped. A chip picked earlier no longer counts once the face is not
  // Chips.
  if (face() == Face::Chips) return _chosen;
  if (face() != Face::Typed) return std::nullopt;
  // Spaces alone are no reason. A typed reason carries its text but no id.
  const QString text = _picker->typed().trimmed();
  if (text.isEmpty()) return std::nullopt;
  return ReasonAnswer{std::nullopt, text};
}

void BasketReasonController::choose(const QString& id) {
  // The list is held by a QPointer, which turns null if the list is deleted while the dialog is
  // open.
  if (_closed || face() != Face::Chips || !_reasons) return;
  for (const CashReason& reason : _reasons->reasons()) {
    if (reason.id != id) continue;
    _chosen = ReasonAnswer{reason.id, reason.name};
    emit chosenChanged();
    // Nothing was typed, but this is the signal that makes canConfirm be read again. An id not in
    // the list never gets here and leaves the earlier choice standing.
    emit typedChanged();
    return;
  }
}

void BasketReasonController::confirm() {
  // Without an answer the dialog simply stays open.
  std::optional<ReasonAnswer> answer = current();
  if (!_closed && answer) _finish(std::move(answer));
}

void BasketReasonController::dismiss() { _finish(std::nullopt); }

void BasketReasonController::_finish(std::optional<ReasonAnswer> answer) {
  // Later endings are ignored, so the first answer stands.
  if (_closed) return;
  _closed = true;
  // Cuts off the picker before closed goes out, so its later signals no longer reach this
  // controller.
  _picker->disconnect(this);
  _answer = std::move(answer);
  emit closed();
}

namespace {

QCoro::Task<std::optional<ReasonAnswer>> showBasketReason(QQuickItem* over, BasketReasonUse use, ReasonList* list,
                                                          const BasketPtr& basket,
                                                          const std::optional<TillSettings>& settings) {
  // While the settings load, holding and voiding both need a reason.
  const bool needs = settings ? settings->needsReason(use.reasonKind) : true;
  // The use is moved away here, so its reason kind has to be read before this line. Without a
  // basket the summary shows no items and a total of zero; a subtotal of 1250 with 250 off gives
  // 1000.
  auto* controller = new BasketReasonController(std::move(use), list, needs, basket ? basket->itemCount() : 0,
                                                basket ? basket->subtotalPence() - basket->discountPence() : 0);
  QPointer<BasketReasonController> alive(controller);
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/SaleOps/presentation/hold/BasketReasonDialog.qml"), controller,
                     "the reason dialog");
  co_await qCoro(controller, &BasketReasonController::closed);
  // None also when the controller has gone, which callers see as a closed dialog.
  std::optional<ReasonAnswer> answer = alive ? alive->answer() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return answer;
}

}  // namespace

QCoro::Task<std::optional<ReasonAnswer>> showHoldSaleDialog(QQuickItem* over, BasketPtr basket, ShiftReasonLists& lists,
                                                            std::optional<TillSettings> settings) {
  // Built before the await: GCC 12 destroys temporaries of a co_await
  // expression twice, and the reasons' words end up in the hold's records.
  const BasketReasonUse use = BasketReasonUse::hold();
  const auto reasons = lists.holdReasons();
  // The basket and settings are passed on by reference. They live in this coroutine, which waits
  // for the inner one to finish.
  auto asking = showBasketReason(over, use, reasons, basket, settings);
  co_return co_await std::move(asking);
}

QCoro::Task<std::optional<ReasonAnswer>> showVoidTransactionDialog(QQuickItem* over, BasketPtr basket,
                                                                   ShiftReasonLists& lists,
                                                                   std::optional<TillSettings> settings) {
  // Named locals for the same reason as in showHoldSaleDialog; keep them out of the co_await
  // expression.
  const BasketReasonUse use = BasketReasonUse::voidSale();
  const auto reasons = lists.voidReasons();
  auto asking = showBasketReason(over, use, reasons, basket, settings);
  co_return co_await std::move(asking);
}
