/*
 * Draws the panel's rows and texts again whenever the basket or the ended sale on show changes,
 * then tells the view what to scroll to. Taps do not touch the rows: they go to the basket or out
 * as signals, and the rows follow once the basket reports a change.
 */
#include "features/sale_screen/presentation/screen/sale_panel_state.h"

#include <QPointer>

#include <coroutine>

SalePanelState::SalePanelState(BasketNotifier* basket, SaleEndedOnShowNotifier* endedOnShow, const SaleSeller& seller,
                               WastageKeys& wastageKeys, ScreenFeedback& screen, QObject* parent)
    : QObject(parent),
      _basket(basket),
      _endedOnShow(endedOnShow),
      _seller(seller),
      _wastageKeys(wastageKeys),
      _screen(screen),
      _lines(new SaleLinesModel(this)) {
  if (_basket) connect(_basket, &BasketNotifier::changed, this, &SalePanelState::_basketChanged);
  if (_endedOnShow) connect(_endedOnShow, &SaleEndedOnShowNotifier::changed, this, &SalePanelState::_basketChanged);
  _basketChanged();
}

void SalePanelState::_basketChanged() {
  if (!_basket) return;
  const BasketPtr& basket = _basket->basket();
  const bool wastage = _seller.wastage();
  // One sale giving way to another (not the first line of a new one) is the
  // only change that redraws the whole list.
  const bool otherSale = _saleId && basket->id && *_saleId != *basket->id;
  _saleId = basket->id;
  _lines->setRows(_keptRows.rows(*basket, wastage), otherSale);
  _texts = salePanelTexts(*basket, wastage, _endedOnShow ? _endedOnShow->sale() : std::optional<CompletedSale>());
  const int live = _lines->count();
  // Growth wins over a moved selection: when a third line is added and selected at once, only
  // lineAdded goes out, and the list gets one place to scroll to.
  const bool grew = live > _liveLines;
  _liveLines = live;
  QStringList ids;
  for (const SaleLineRow& row : _lines->rows()) ids << row.id;
  // A selected line that is no longer live counts as no selection.
  const QString selected =
      basket->selectedLineId && ids.contains(*basket->selectedLineId) ? *basket->selectedLineId : QString();
  const bool moved = selected != _selectedLine;
  _selectedLine = selected;
  emit changed();
  if (grew)
    emit lineAdded();
  else if (moved && !selected.isEmpty())
    emit lineSelected(selected, ids);
}

void SalePanelState::tapLine(const QString& lineId) {
  if (!_basket) return;
  _basket->select(lineId);
  emit editLineWanted(lineId);
}

void SalePanelState::stepLine(const QString& lineId, int delta) {
  if (!_basket) return;
  const BasketLinePtr line = _basket->basket()->lineById(lineId);
  // A minus at quantity 1 gives 0 and is ignored, so stepping never removes a line.
  if (!line || line->quantity + delta < 1) return;
  // Everything is passed as a parameter and nothing captured: parameters live in the coroutine's
  // frame, while captures would be gone with the lambda after the first wait.
  auto change = [](QPointer<SalePanelState> self, BasketNotifier* basket, QString lineId, int quantity,
                   QString staffId) -> QCoro::Task<> {
    std::optional<QString> approver;
    if (!staffId.isEmpty()) approver = staffId;
    const bool changed = co_await basket->setQuantity(lineId, quantity, approver);
    if (self && !changed)
      self->_screen.toast(QStringLiteral("That sale is too big. Take something off, or sell it in two."),
                          ToastKind::warning);
    if (self) self->_screen.refocus();
  };
  runBesideScreen(
      this, change(QPointer(this), _basket, lineId, line->quantity + delta, _seller.staffId().value_or(QString())),
      QStringLiteral("change line"));
}

void SalePanelState::chargeTapped() {
  if (_texts.chargeEnabled) emit chargeWanted();
}
