/*
 * Turns the difference between the old and new rows into the model signals a view needs to follow
 * along. Unless the list is replaced whole, lines that left are removed first, then each place of
 * the new order is settled from the top by an insert, a move or an update in place. Line ids do
 * the matching, so each must appear once in the new rows. Both reading a role and finding the
 * changed ones go through valueOf, so the two agree.
 */
#include "features/sale_screen/presentation/screen/sale_lines_model.h"

#include <QSet>

namespace {

// These bound the walk in changedRoles: a role placed outside them in the enum would change
// without the view being told.
constexpr int kFirstRole = SaleLinesModel::lineIdRole;
constexpr int kLastRole = SaleLinesModel::wasteReasonRole;

}  // namespace

void SaleLinesModel::setRows(QList<SaleLineRow> rows, bool wholesale) {
  // Compared once at the end, so swapping one line for another tells of no change in the count.
  const int before = count();
  if (wholesale) {
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
    if (count() != before) emit countChanged();
    return;
  }

  // Lines that left the sale go first, each run of neighbours in one step.
  QSet<QString> staying;
  staying.reserve(rows.size());
  for (const SaleLineRow& row : rows) staying.insert(row.id);
  // Walks from the end, so a removal leaves the places still to be visited unchanged. With A B C D
  // where only A and D stay, `end` goes from 4 to 3, B and C leave as rows 1 to 2, and the walk
  // goes on at 1.
  for (qsizetype end = _rows.size(); end > 0;) {
    if (staying.contains(_rows.at(end - 1).id)) {
      --end;
      continue;
    }
    qsizetype first = end - 1;
    while (first > 0 && !staying.contains(_rows.at(first - 1).id)) --first;
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(end - 1));
    _rows.remove(first, end - first);
    endRemoveRows();
    end = first;
  }

  // Then each place in the new order: the same line is updated in place, a
  // line found further down is moved up, and lines not yet listed are
  // inserted, each run of neighbours in one step.
  QSet<QString> listed;
  listed.reserve(_rows.size());
  for (const SaleLineRow& row : _rows) listed.insert(row.id);
  for (qsizetype at = 0; at < rows.size();) {
    const SaleLineRow& now = rows.at(at);
    if (!listed.contains(now.id)) {
      qsizetype end = at + 1;
      while (end < rows.size() && !listed.contains(rows.at(end).id)) ++end;
      beginInsertRows({}, static_cast<int>(at), static_cast<int>(end - 1));
      for (qsizetype n = at; n < end; ++n) _rows.insert(n, rows.at(n));
      endInsertRows();
      at = end;
      continue;
    }
    if (_rows.at(at).id != now.id) {
      // The search needs no end test: a listed id survived the removals and the places above `at`
      // are settled, so with unique ids the line lies further down.
      qsizetype from = at + 1;
      while (_rows.at(from).id != now.id) ++from;
      // For a move upwards the destination is the final place itself. From A B C to C A B, C is
      // found at 2 and moved to 0, after which A and B already match.
      beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(at));
      _rows.move(from, at);
      endMoveRows();
    }
    // Comes after the move, so that dataChanged names the row's final place.
    _update(at, now);
    ++at;
  }
  if (count() != before) emit countChanged();
}

void SaleLinesModel::_update(qsizetype at, const SaleLineRow& now) {
  SaleLineRow& was = _rows[at];
  if (was == now) return;
  // Must run before the assignment below: `was` refers to the stored row, and afterwards nothing
  // would differ.
  const QList<int> roles = changedRoles(was, now);
  was = now;
  const QModelIndex changed = index(static_cast<int>(at));
  emit dataChanged(changed, changed, roles);
}

int SaleLinesModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a row has no children of its own.
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant SaleLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= _rows.size()) return {};
  return valueOf(_rows.at(index.row()), role);
}

QVariant SaleLinesModel::valueOf(const SaleLineRow& row, int role) {
  switch (role) {
    case lineIdRole:
      return row.id;
    case nameRole:
      return row.name;
    case quantityRole:
      return row.quantity;
    case steppableRole:
      return row.steppable;
    case canFewerRole:
      return row.canFewer;
    case detailRole:
      return row.detail;
    case totalRole:
      return row.total;
    case waitingRole:
      return row.waiting;
    case selectedRole:
      return row.selected;
    case overLimitRole:
      return row.overLimit;
    case reducedRole:
      return row.reduced;
    case promotedRole:
      return row.promoted;
    case savingsShownRole:
      return row.savingsShown;
    case offerRole:
      return row.offer;
    case promotionTextRole:
      return row.promotionText;
    case discountTextRole:
      return row.discountText;
    case discountReasonRole:
      return row.discountReason;
    case wasteReasonRole:
      return row.wasteReason;
    default:
      return {};
  }
}

QList<int> SaleLinesModel::changedRoles(const SaleLineRow& was, const SaleLineRow& now) {
  QList<int> roles;
  for (int role = kFirstRole; role <= kLastRole; ++role)
    if (valueOf(was, role) != valueOf(now, role)) roles << role;
  return roles;
}

QHash<int, QByteArray> SaleLinesModel::roleNames() const {
  return {
      {lineIdRole, "lineId"},
      {nameRole, "name"},
      {quantityRole, "quantity"},
      {steppableRole, "steppable"},
      {canFewerRole, "canFewer"},
      {detailRole, "detail"},
      {totalRole, "total"},
      {waitingRole, "waiting"},
      {selectedRole, "selected"},
      {overLimitRole, "overLimit"},
      {reducedRole, "reduced"},
      {promotedRole, "promoted"},
      {savingsShownRole, "savingsShown"},
      {offerRole, "offer"},
      {promotionTextRole, "promotionText"},
      {discountTextRole, "discountText"},
      {discountReasonRole, "discountReason"},
      {wasteReasonRole, "wasteReason"},
  };
}
