/*
 * Changes basket lines from dialogs, step buttons and keyed prices. editLine chooses the dialog
 * from the state of the line, and the dialog's callback passes the answer to applyEdit,
 * applyUnitPrices or applyWaste, which look the line up again or name it by id. Approvals and
 * stock checks are waited for before the basket is changed. The editor may be destroyed during a
 * wait, so a QPointer is tested before its members are used again. Finished changes and refusals
 * emit refocus.
 */
#include "features/sale_screen/presentation/items/line_editor.h"

#include <algorithm>

#include "features/sale_screen/domain/items/line_moves.h"
#include "features/sale_screen/presentation/items/quantity_dialog_controller.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

namespace {

constexpr int kMostUnits = 999;

QString tooBig() { return QStringLiteral("That sale is too big. Take something off, or sell it in two."); }
QString reducedGone() { return QStringLiteral("All the reduced ones have been sold. Scan the product’s own barcode."); }

}  // namespace

// Compares the asked total with the normal price of the whole quantity. For 3 at 200 the normal
// total is 600: 500 needs priceReduce, 700 needs priceRaise, and exactly 600 needs priceOverride,
// unless the line is cashier-priced, when it needs nothing.
std::optional<QString> priceApprovalFor(const BasketLine& line, int quantity, std::int64_t totalPence) {
  const std::int64_t normal = quantity * line.normalEachPence();
  if (line.cashierPriced() && totalPence == normal) return std::nullopt;
  if (totalPence < normal) return QStringLiteral("priceReduce");
  if (totalPence > normal) return QStringLiteral("priceRaise");
  return QStringLiteral("priceOverride");
}

// A missing price and a price of 0 both rule the check out, as do department items and system
// keys.
bool productCheckable(const Product& product) {
  if (product.departmentItem || product.systemKey) return false;
  return product.pricePence.has_value() && *product.pricePence > 0;
}

LineEditor::LineEditor(Services services, LineEditorSession& session, ProductCheckStep& productCheck, QObject* parent)
    : QObject(parent), _s(std::move(services)), _session(session), _productCheck(productCheck) {}

void LineEditor::toast(const QString& message, ToastKind kind) const { _session.toast(message, kind); }

// A customer on the sale takes precedence: with both a member and a customer this is false.
bool LineEditor::memberForm() const {
  const BasketPtr& basket = _s.basket->basket();
  return basket->member.has_value() && !basket->customer.has_value();
}

// The first state that matches wins, so the order matters. Wastage comes first, and there even a
// voided or unpriced line opens the waste dialog; a voided line is offered for selling again
// before its price is looked at.
void LineEditor::editLine(const QString& lineId) {
  const BasketPtr basket = _s.basket->basket();
  const BasketLinePtr line = basket->lineById(lineId);
  if (!line) return;
  if (_session.wastage()) {
    showWasteLineDialog(lineId);
    return;
  }
  if (line->voided) {
    emit sellAgainAsked(lineId);
    return;
  }
  if (basket->isCashbackCharge(lineId)) {
    toast(QStringLiteral("This is the cashback charge. Take the cashback off to remove it."), ToastKind::warning);
    emit refocus();
    return;
  }
  if (line->priceNeeded) {
    // A price already keyed goes on the line at once; without one, the screen is asked to get it.
    if (const auto keyed = _session.keyedPrice()) {
      priceLine(lineId, *keyed);
      return;
    }
    emit linePriceAsked(lineId);
    emit refocus();
    return;
  }
  if (basket->pricesByUnit(lineId)) {
    showUnitPriceDialog(lineId);
    return;
  }
  showQuantityDialog(lineId);
}

void LineEditor::showUnitPriceDialog(const QString& lineId) {
  const BasketPtr basket = _s.basket->basket();
  const BasketLinePtr line = basket->lineById(lineId);
  if (!line) return;
  // The callback keeps a guarded pointer and the line's id instead of the line itself, because the
  // basket can change while the dialog is open.
  QPointer<LineEditor> self(this);
  auto* dialog = new UnitPriceDialogController(
      basket, *line, productCheckable(line->product),
      [self, lineId](std::optional<UnitPriceEdit> edit) {
        if (!self) return;
        if (!edit) {
          emit self->refocus();
          return;
        }
        // Letting go of the task does not stop it: a QCoro coroutine runs on by itself, and
        // applyUnitPrices catches its own errors.
        auto run = self->applyUnitPrices(lineId, edit->prices, edit->checkProduct);
      },
      this);
  emit unitPriceDialogOpened(dialog);
}

// Uses two callbacks. The first writes a quantity straight to the basket; the second brings the
// final answer, where none means closed. Closing does not put back a quantity the first one wrote.
void LineEditor::showWasteLineDialog(const QString& lineId) {
  const BasketLinePtr line = _s.basket->basket()->lineById(lineId);
  if (!line) return;
  QPointer<LineEditor> self(this);
  auto* dialog = new WasteLineDialogController(
      *line, _s.wasteReasons,
      [self, lineId](int quantity) {
        if (!self) return;
        try {
          self->_s.basket->setWasteQuantity(lineId, quantity);
        } catch (...) {
          self->toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("change wastage line"),
                                    QStringLiteral("Couldn’t change that line. Try again.")),
                      ToastKind::error);
        }
      },
      [self, lineId](std::optional<WasteLineAnswer> answer) {
        if (!self) return;
        if (!answer) {
          emit self->refocus();
          return;
        }
        self->applyWaste(lineId, answer->quantity, answer->reason, answer->reasonId.value_or(QString()));
      },
      this);
  emit wasteLineDialogOpened(dialog);
}

void LineEditor::showQuantityDialog(const QString& lineId) {
  const BasketPtr basket = _s.basket->basket();
  const BasketLinePtr line = basket->lineById(lineId);
  if (!line) return;
  QuantityDialogController::Inputs inputs;
  inputs.line = *line;
  inputs.limit = basket->quantityLimitOf(*line);
  inputs.canEditProduct = productCheckable(line->product);
  inputs.memberForm = memberForm();
  // Offers are worked out from the basket pointer taken at opening, not from whatever the notifier
  // holds later.
  inputs.nudge = [basket, lineId](int quantity) { return basket->offerNudgeAt(lineId, quantity); };
  QPointer<LineEditor> self(this);
  auto* dialog = new QuantityDialogController(
      std::move(inputs),
      [self, lineId](std::optional<QuantityEdit> edit) {
        if (!self) return;
        if (!edit) {
          emit self->refocus();
          return;
        }
        auto run = self->applyEdit(lineId, *edit);
      },
      this);
  emit quantityDialogOpened(dialog);
}

// Amounts are in thousandths, so one unit is 1000. With 3000 left and 2000 in the basket, 1000
// more is allowed and 2000 more is refused. The line must have a reductionId. The answer is also
// false when the editor has gone, so callers test their own pointer first, and they emit refocus
// themselves.
QCoro::Task<bool> LineEditor::reducedLeftFor(BasketLinePtr line, std::int64_t more) {
  QPointer<LineEditor> self(this);
  const std::int64_t left = co_await _s.catalogue->reductionLeftMilli(*line->reductionId);
  if (!self) co_return false;
  // The basket is read after the wait, so reduced items added meanwhile are counted.
  if (_s.basket->basket()->reducedMilli(*line->reductionId) + more > left) {
    toast(reducedGone(), ToastKind::info);
    co_return false;
  }
  co_return true;
}

// For an ordinary change the order is approval, reduced stock, quantity, then price, so a refusal
// at either of the first two leaves the basket untouched. The arguments are taken by value because
// the coroutine outlives the call that started it.
QCoro::Task<> LineEditor::applyEdit(QString lineId, QuantityEdit edit) {
  QPointer<LineEditor> self(this);
  const std::optional<QString> staff = _session.staffId();
  try {
    const BasketLinePtr line = _s.basket->basket()->lineById(lineId);
    if (!line) {
      emit refocus();
      co_return;
    }
    // Asking for a product check sets the rest of the edit aside: the line keeps its quantity and
    // price.
    if (edit.checkProduct) {
      const auto approver = co_await _session.approve(QStringLiteral("priceCheck"));
      if (!self) co_return;
      if (approver) {
        _productCheck.checkProduct(*approver, line->product.id, line->scannedCode.value_or(QString()),
                                   saleNoteOf(*line).value_or(QString()));
      }
      emit refocus();
      co_return;
    }
    if (line->weighed() && !line->scannedCode) {
      // Such a line is voided instead of being given a new count. It has to be selected first, as
      // voidSelected acts on the selection.
      _s.basket->select(lineId);
      co_await _s.basket->voidSelected(staff);
    } else if (edit.quantity == 0 || edit.voidQuantity) {
      co_await _s.basket->setQuantity(lineId, edit.quantity, staff);
    } else {
      std::optional<QString> approver;
      if (edit.totalPence) {
        // No permission needed leaves the approver empty, and it is passed on empty below.
        if (const auto permission = priceApprovalFor(*line, edit.quantity, *edit.totalPence)) {
          approver = co_await _session.approve(*permission);
          if (!self) co_return;
          if (!approver) {
            emit refocus();
            co_return;
          }
        }
      }
      // Only the added units must still be available: going from 2 to 5 asks for 3 * 1000 = 3000,
      // and going down asks for nothing. The difference is widened to 64 bits before it is
      // multiplied.
      if (line->reduced() && edit.quantity > line->quantity) {
        const bool left = co_await reducedLeftFor(line, std::int64_t{edit.quantity - line->quantity} * 1000);
        if (!self) co_return;
        if (!left) {
          emit refocus();
          co_return;
        }
      }
      // The quantity is set before the price, because the total was given for the new quantity. If
      // the basket refuses the quantity, the price is not tried.
      if (edit.quantity != line->count()) {
        const bool changed = co_await _s.basket->setQuantity(lineId, edit.quantity);
        if (!self) co_return;
        if (!changed) {
          toast(tooBig(), ToastKind::warning);
          emit refocus();
          co_return;
        }
      }
      if (edit.totalPence) {
        const std::int64_t normal = edit.quantity * line->normalEachPence();
        // A total of 900 for 3 priced each becomes 300. The quantity cannot be 0 here, as that was
        // handled by the branch above.
        const std::int64_t price = edit.priceEach ? *edit.totalPence / edit.quantity : *edit.totalPence;
        // A total equal to the normal price goes to discountLine without an amount; reduceLine
        // gets any other total, higher ones included.
        const bool changed = *edit.totalPence == normal
                                 ? _s.basket->discountLine(lineId)
                                 : _s.basket->reduceLine(lineId, approver, edit.priceEach, price, edit.quantity);
        if (!changed) toast(tooBig(), ToastKind::warning);
      }
    }
  } catch (...) {
    if (!self) co_return;
    toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("change line"),
                        QStringLiteral("Couldn’t change that line. Try again.")),
          ToastKind::error);
  }
  if (self) emit refocus();
}

void LineEditor::stepLine(const QString& lineId, int step) { auto run = this->step(lineId, step); }

// Moves the count by step within 1 to kMostUnits: 1 cannot step down to 0 and 999 cannot step up
// to 1000. Removing a line therefore takes the dialog, not this.
QCoro::Task<> LineEditor::step(QString lineId, int step) {
  QPointer<LineEditor> self(this);
  try {
    const BasketPtr basket = _s.basket->basket();
    const BasketLinePtr line = basket->lineById(lineId);
    const int next = line ? line->count() + step : 0;
    // The test for a missing line must stay ahead of those that read the line.
    if (!line || next < 1 || next > kMostUnits || (line->weighed() && !line->scannedCode) || line->voided ||
        line->priceNeeded || basket->isCashbackCharge(lineId)) {
      emit refocus();
      co_return;
    }
    // Only a step up on a line that still carries its reduction uses more reduced stock; stepping
    // down needs no check.
    if (step > 0 && line->reductionId && line->manualDiscountPence() > 0) {
      const bool left = co_await reducedLeftFor(line, std::int64_t{step} * 1000);
      if (!self) co_return;
      if (!left) {
        emit refocus();
        co_return;
      }
    }
    _s.basket->select(lineId);
    // Nobody is asked here: the session's staff id is passed as the approver.
    const std::optional<QString> approver = _session.staffId();
    const bool changed = co_await _s.basket->setQuantity(lineId, next, approver);
    if (!self) co_return;
    if (!changed) toast(tooBig(), ToastKind::warning);
  } catch (...) {
    if (!self) co_return;
    toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("change quantity"),
                        QStringLiteral("Couldn’t change that quantity. Try again.")),
          ToastKind::error);
  }
  if (self) emit refocus();
}

void LineEditor::discountLine() {
  const BasketPtr basket = _s.basket->basket();
  const BasketLinePtr line = basket->selectedLine();
  if (!line) {
    toast(QStringLiteral("Tap the item first."), ToastKind::warning);
    emit refocus();
    return;
  }
  // Wastage, voided and unpriced lines are let through even when reduced, because editLine handles
  // those states before it reaches any discount.
  if (!_session.wastage() && !line->voided && !line->priceNeeded && line->reductionId) {
    toast(QStringLiteral("This item is already reduced."), ToastKind::warning);
    emit refocus();
    return;
  }
  editLine(line->id);
}

// Basket lines and cash lines are walked as one list, with movedRow naming the new row by line id
// or by cash index. When it names none, the selection stays and only the focus returns.
void LineEditor::moveLine(int step) {
  const BasketPtr basket = _s.basket->basket();
  QList<QString> live;
  for (const BasketLinePtr& line : basket->liveLines()) live << line->id;
  const int cash = _session.cashLineCount();
  const std::optional<int> selectedCash = _session.selectedCashLine();
  if (const auto row = movedRow(live, basket->selectedLineId, cash, selectedCash, step)) {
    if (row->lineId) {
      // The cash selection is cleared first, so a cash line does not stay selected beside the
      // basket line.
      _session.selectCashLine(std::nullopt);
      _s.basket->select(*row->lineId);
    } else {
      _session.selectCashLine(row->cashIndex);
    }
  }
  emit refocus();
}

QCoro::Task<> LineEditor::keyPrice(QString lineId, std::int64_t pence) {
  QPointer<LineEditor> self(this);
  emit searchCleared();
  // A price of 0 or less is refused below anyway, so permission is not asked for it.
  if (pence > 0) {
    const bool allowed = co_await _session.mayEnterPrice();
    if (!self) co_return;
    if (!allowed) {
      emit refocus();
      co_return;
    }
  }
  if (pence <= 0) {
    toast(QStringLiteral("Enter the price first."), ToastKind::warning);
  } else if (pence < BasketNotifier::kKeyedPriceCapPence) {
    if (_s.basket->setLinePrice(lineId, pence)) {
      const BasketLinePtr line = _s.basket->basket()->lineById(lineId);
      if (line) {
        // The line has its price by now, so failing to keep it for the day is reported without
        // undoing the price or telling staff.
        try {
          co_await _session.keepPriceForToday(line->product.id, pence);
        } catch (...) {
          reportError(std::current_exception(), std::nullopt, QStringLiteral("keep price for today"));
        }
        if (!self) co_return;
      }
    } else {
      toast(tooBig(), ToastKind::warning);
    }
  } else {
    toast(QStringLiteral("The most you can key is ") + formatPence(BasketNotifier::kKeyedPriceCapPence - 1) +
              QLatin1Char('.'),
          ToastKind::warning);
  }
  emit refocus();
}

// Writes the approver into the caller's variable, so the caller must wait for it while that
// variable lives. False means refused or editor gone; refocus has been emitted for a refusal, so
// callers simply return.
QCoro::Task<bool> LineEditor::approved(QString permission, std::optional<QString>& approver) {
  QPointer<LineEditor> self(this);
  approver = co_await _session.approve(permission);
  if (!self) co_return false;
  if (!approver) emit refocus();
  co_return approver.has_value();
}

QCoro::Task<> LineEditor::applyUnitPrices(QString lineId, std::optional<QList<std::int64_t>> prices,
                                          bool checkProduct) {
  QPointer<LineEditor> self(this);
  try {
    const BasketLinePtr line = _s.basket->basket()->lineById(lineId);
    if (!line) {
      emit refocus();
      co_return;
    }
    if (checkProduct) {
      std::optional<QString> approver;
      if (co_await approved(QStringLiteral("priceCheck"), approver)) {
        _productCheck.checkProduct(*approver, line->product.id, line->scannedCode.value_or(QString()), QString());
        emit refocus();
      }
      co_return;
    }
    if (!prices) {
      emit refocus();
      co_return;
    }
    // Raises and reductions are measured from the list price, or from the unit price when there is
    // no list price.
    const std::int64_t normal = line->listPricePence.value_or(line->unitPricePence);
    const QList<std::int64_t> changed = changedUnitPrices(*prices, line->unitPrices(), normal);
    std::optional<QString> lowerBy;
    std::optional<QString> higherBy;
    // Mixed changes need both approvals: with a normal price of 200, changed prices of 150 and 250
    // ask for priceReduce and then priceRaise. Both come before priceUnits, so refusing either one
    // leaves all the units as they were.
    if (std::any_of(changed.begin(), changed.end(), [&](std::int64_t p) { return p < normal; })) {
      if (!co_await approved(QStringLiteral("priceReduce"), lowerBy)) co_return;
    }
    if (std::any_of(changed.begin(), changed.end(), [&](std::int64_t p) { return p > normal; })) {
      if (!co_await approved(QStringLiteral("priceRaise"), higherBy)) co_return;
    }
    if (!_s.basket->priceUnits(lineId, *prices, higherBy, lowerBy)) toast(tooBig(), ToastKind::warning);
  } catch (...) {
    if (!self) co_return;
    toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("change price"),
                        QStringLiteral("Couldn’t change that price. Try again.")),
          ToastKind::error);
  }
  if (self) emit refocus();
}

// Runs without a wait, so it needs no guarded pointer. setWaste takes the reason's id before its
// words, the reverse of the order here; both are strings, so a swap would still compile.
void LineEditor::applyWaste(const QString& lineId, int quantity, const QString& reason, const QString& reasonId) {
  try {
    _s.basket->setWaste(lineId, quantity, reasonId, reason);
  } catch (...) {
    toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("change wastage line"),
                        QStringLiteral("Couldn’t change that line. Try again.")),
          ToastKind::error);
  }
  emit refocus();
}
