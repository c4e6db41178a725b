// The sale panel's lines as a list the view keeps in step with the basket:
// a change of the sale inserts, removes, moves or updates only the rows it
// touches, so the list keeps its place and its rows' items while a line is
// added or a quantity changes. Only a different sale (a new one, a recall)
// replaces the whole list.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>

#include "features/sale_screen/presentation/screen/sale_panel_texts.h"

class SaleLinesModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The sale screen's controller owns its lines")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  // One role per field of a row; the delegate binds each by its name.
  enum Role {
    lineIdRole = Qt::UserRole + 1,
    nameRole,
    quantityRole,
    steppableRole,
    canFewerRole,
    detailRole,
    totalRole,
    waitingRole,
    selectedRole,
    overLimitRole,
    reducedRole,
    promotedRole,
    savingsShownRole,
    offerRole,
    promotionTextRole,
    discountTextRole,
    discountReasonRole,
    wasteReasonRole,
  };

  using QAbstractListModel::QAbstractListModel;

  // Brings the list to `rows`: rows are matched by their line id, and each
  // one that differs is told with only the roles that changed. `wholesale`
  // replaces the list in one reset instead.
  void setRows(QList<SaleLineRow> rows, bool wholesale = false);
  [[nodiscard]] const QList<SaleLineRow>& rows() const { return _rows; }
  [[nodiscard]] int count() const { return static_cast<int>(_rows.size()); }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

  // The roles whose values differ between two rows of the same line.
  [[nodiscard]] static QList<int> changedRoles(const SaleLineRow& was, const SaleLineRow& now);
  [[nodiscard]] static QVariant valueOf(const SaleLineRow& row, int role);

 signals:
  void countChanged();

 private:
  void _update(qsizetype at, const SaleLineRow& now);

  QList<SaleLineRow> _rows;
};
