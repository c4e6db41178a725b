/*
 * Chooses which view draws a layout item and the key it goes by, and works out the state of an
 * action key. orvikItemFor decides from the item's kind, then from the inputs where the shop's
 * settings or wastage mode matter; an empty choice means nothing is drawn for the item. Refund
 * ties the two functions together: when refunds are off, orvikItemFor still places the key and
 * orvikActionKeyState answers false for both of its flags.
 */
#include "features/sale_screen/domain/classic/orvik_items.h"

#include "features/sale_screen/domain/actions/till_action_rules.h"
#include "keelson/pos_template/till_action.h"

QString toText(OrvikView view) {
  switch (view) {
    case OrvikView::none:
      return QStringLiteral("");
    case OrvikView::search:
      return QStringLiteral("search");
    case OrvikView::saleLines:
      return QStringLiteral("saleLines");
    case OrvikView::totals:
      return QStringLiteral("totals");
    case OrvikView::statusLine:
      return QStringLiteral("statusLine");
    case OrvikView::keypad:
      return QStringLiteral("keypad");
    case OrvikView::departmentKeys:
      return QStringLiteral("departmentKeys");
    case OrvikView::quickKeys:
      return QStringLiteral("quickKeys");
    case OrvikView::actionKey:
      return QStringLiteral("actionKey");
    case OrvikView::productKey:
      return QStringLiteral("productKey");
    case OrvikView::payKey:
      return QStringLiteral("payKey");
    case OrvikView::recordWastage:
      return QStringLiteral("recordWastage");
    case OrvikView::noteKey:
      return QStringLiteral("noteKey");
  }
  return {};
}

OrvikItemChoice orvikItemFor(const LayoutItem& item, const OrvikItemInputs& inputs) {
  // An item with id "a1" goes by "key-a1"; the department and quick-key grids use prefixes of
  // their own.
  const QString key = QStringLiteral("key-") + item.id;
  switch (item.kind) {
    case ItemKind::search:
      return {OrvikView::search, {}};
    case ItemKind::sale:
      return {OrvikView::saleLines, {}};
    case ItemKind::totals:
      return {OrvikView::totals, key};
    case ItemKind::statusLine:
      return {OrvikView::statusLine, key};
    case ItemKind::keypad:
      return {OrvikView::keypad, key};
    case ItemKind::departmentKeys:
      return {OrvikView::departmentKeys, QStringLiteral("department-keys-") + item.id};
    case ItemKind::quickKeys:
      if (!inputs.quickKeyPage) return {};
      return {OrvikView::quickKeys, QStringLiteral("quick-keys-") + item.id};
    case ItemKind::action: {
      if (!item.action) return {};
      // Refund is the exception among switched-off actions: with refunds off its key keeps its
      // place. Any other action in actionsOff, such as a paid out, gets an empty choice.
      const bool shownOff = inputs.refundsOff && *item.action == TillAction::refund;
      if (inputs.actionsOff.contains(toText(*item.action)) && !shownOff) return {};
      return {OrvikView::actionKey, key};
    }
    case ItemKind::products:
      if (!item.isSingleProduct()) return {};
      return {OrvikView::productKey, key};
    case ItemKind::tender:
      // A tender item without a kind counts as cash. In wastage mode the cash key gives way to the
      // record key, while card and voucher items stay pay keys.
      if (inputs.wastage && item.tender.value_or(TenderKind::cash) == TenderKind::cash)
        return {OrvikView::recordWastage, QStringLiteral("record-wastage")};
      return {OrvikView::payKey, key};
    case ItemKind::cashNote:
      return {OrvikView::noteKey, key};
    case ItemKind::pageButtons:
    case ItemKind::bar:
    case ItemKind::clock:
    case ItemKind::customer:
    case ItemKind::payment:
      return {};
  }
  return {};
}

// The first flag concerns the chosen line, the second wastage mode. Void line with no line chosen
// gives false for the first; outside wastage mode the second is still true.
OrvikActionKeyState orvikActionKeyState(TillAction action, bool refundsOff, bool lineChosen, bool wastage) {
  if (refundsOff && action == TillAction::refund) return {false, false};
  const bool lineKey = action == TillAction::voidLine || action == TillAction::lineDiscount;
  return {!lineKey || lineChosen, !wastage || usableInWastage(toText(action))};
}
