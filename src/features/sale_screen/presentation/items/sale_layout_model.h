// The items of the till layout in force as the sale screen places them in the
// standard look: one row per item with its place in pixels, the control that
// draws it and what that control needs from the item. The view repeats over it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QStringList>

#include "features/sale_screen/domain/items/layout_placement.h"

class SaleLayoutModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY layoutChanged)
  Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY layoutChanged)
  Q_PROPERTY(bool wastage READ wastage WRITE setWastage NOTIFY layoutChanged)
  Q_PROPERTY(bool customerDisplay READ customerDisplay WRITE setCustomerDisplay NOTIFY layoutChanged)
  Q_PROPERTY(bool clock24h READ clock24h NOTIFY layoutChanged)

 public:
  enum Role {
    itemIdRole = Qt::UserRole + 1,
    kindRole,
    controlRole,
    xRole,
    yRole,
    widthRole,
    heightRole,
    marginRole,
    nameRole,
    sliceStartRole,
    sliceCountRole,
    innerSideRole,
    atLeftEdgeRole,
    chargeHeightRole,
    ownChargeRole,
    statusIconsRole,
    tenderRole,
    amountPenceRole,
    labelRole,
    actionRole,
    alignRole,
    valignRole,
    boldRole,
    tintRole,
    flowRole,
  };

  using QAbstractListModel::QAbstractListModel;

  void setLayout(const PosTemplate& layout);
  void setActionsOff(const QStringList& actions);
  [[nodiscard]] const QList<PlacedItem>& placed() const { return _placed; }

  [[nodiscard]] double areaWidth() const { return _inputs.area.width(); }
  [[nodiscard]] double areaHeight() const { return _inputs.area.height(); }
  [[nodiscard]] bool wastage() const { return _inputs.wastage; }
  [[nodiscard]] bool customerDisplay() const { return _inputs.customerDisplay; }
  [[nodiscard]] bool clock24h() const { return _layout.clock24h; }
  void setAreaWidth(double width);
  void setAreaHeight(double height);
  void setWastage(bool wastage);
  void setCustomerDisplay(bool present);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 signals:
  void layoutChanged();

 private:
  void rebuild();

  PosTemplate _layout;
  PlacementInputs _inputs;
  QList<PlacedItem> _placed;
};
