/*
 * Turns the till layout and the facts about the screen into placed rows for the view. Each setter
 * stores its input and calls rebuild(), which places all items anew and resets the model. data()
 * then only reads the finished rows, so an item's place or control is decided in placeItems() and
 * not here. The setters for size, wastage and customer display return early when the value is
 * unchanged, while a new layout or list of actions leads to a rebuild each time.
 */
#include "features/sale_screen/presentation/items/sale_layout_model.h"

void SaleLayoutModel::setLayout(const PosTemplate& layout) {
  _layout = layout;
  rebuild();
}

void SaleLayoutModel::setActionsOff(const QStringList& actions) {
  _inputs.actionsOff = actions;
  rebuild();
}

void SaleLayoutModel::setAreaWidth(double width) {
  // Without this check a binding that writes the same width back would reset the model and emit
  // layoutChanged() again. The comparison is relative, so next to a width of 0 any other width
  // counts as a change.
  if (qFuzzyCompare(width, _inputs.area.width())) return;
  _inputs.area.setWidth(width);
  rebuild();
}

void SaleLayoutModel::setAreaHeight(double height) {
  if (qFuzzyCompare(height, _inputs.area.height())) return;
  _inputs.area.setHeight(height);
  rebuild();
}

void SaleLayoutModel::setWastage(bool wastage) {
  if (wastage == _inputs.wastage) return;
  _inputs.wastage = wastage;
  rebuild();
}

void SaleLayoutModel::setCustomerDisplay(bool present) {
  if (present == _inputs.customerDisplay) return;
  _inputs.customerDisplay = present;
  rebuild();
}

void SaleLayoutModel::rebuild() {
  // The number, order and content of the rows can all change at once, so the model is reset as a
  // whole, and the rows may only be swapped between these two calls.
  beginResetModel();
  _placed = placeItems(_layout, _inputs);
  endResetModel();
  // This tells the properties of this class to be read again; the views have already learnt of the
  // new rows from the reset.
  emit layoutChanged();
}

int SaleLayoutModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is one of the rows, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(_placed.size());
}

QVariant SaleLayoutModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _placed.size()) return {};
  const PlacedItem& p = _placed[index.row()];
  switch (role) {
    case itemIdRole:
      return p.item.id;
    case kindRole:
      return toText(p.item.kind);
    case controlRole:
      return toText(p.control);
    case xRole:
      return p.rect.x();
    case yRole:
      return p.rect.y();
    case widthRole:
      return p.rect.width();
    case heightRole:
      return p.rect.height();
    case marginRole:
      return p.margin;
    case nameRole:
      return p.name;
    case sliceStartRole:
      return p.slice.start;
    case sliceCountRole:
      // -1 stands for a slice without an end, the same value that ProductPages::tiles() takes for
      // all products from the start on.
      return p.slice.count.value_or(-1);
    case innerSideRole:
      return p.innerSide ? toText(*p.innerSide) : QString();
    case atLeftEdgeRole:
      return p.atLeftEdge;
    case chargeHeightRole:
      return p.chargeHeight;
    case ownChargeRole:
      return p.ownCharge;
    case statusIconsRole:
      return p.statusIcons;
    case tenderRole:
      // An item without a tender reads as cash, and one without an amount as 0, so these roles
      // mean something only for items that carry them.
      return toText(p.item.tender.value_or(TenderKind::cash));
    case amountPenceRole:
      // Stored as a 64-bit number, so the pence are not narrowed on the way to QML.
      return QVariant::fromValue<qint64>(p.item.amountPence.value_or(0));
    case labelRole:
      return p.item.label.value_or(QString());
    case actionRole:
      return p.item.action ? toText(*p.item.action) : QString();
    case alignRole:
      return toText(p.item.wordsAlign());
    case valignRole:
      return toText(p.item.wordsVAlign());
    case boldRole:
      return p.item.wordsBold();
    case tintRole:
      return p.item.tint ? toText(*p.item.tint) : QString();
  }
  return {};
}

// These names are what the QML delegates bind to, so a change here needs the same change there.
// Place and size are called itemX, itemY, itemWidth and itemHeight, apart from the x, y, width and
// height that every QML item already has.
QHash<int, QByteArray> SaleLayoutModel::roleNames() const {
  return {{itemIdRole, "itemId"},
          {kindRole, "kind"},
          {controlRole, "control"},
          {xRole, "itemX"},
          {yRole, "itemY"},
          {widthRole, "itemWidth"},
          {heightRole, "itemHeight"},
          {marginRole, "margin"},
          {nameRole, "keyName"},
          {sliceStartRole, "sliceStart"},
          {sliceCountRole, "sliceCount"},
          {innerSideRole, "innerSide"},
          {atLeftEdgeRole, "atLeftEdge"},
          {chargeHeightRole, "chargeHeight"},
          {ownChargeRole, "ownCharge"},
          {statusIconsRole, "statusIcons"},
          {tenderRole, "tender"},
          {amountPenceRole, "amountPence"},
          {labelRole, "label"},
          {actionRole, "action"},
          {alignRole, "align"},
          {valignRole, "valign"},
          {boldRole, "bold"},
          {tintRole, "tint"},
          {flowRole, "flow"}};
}
