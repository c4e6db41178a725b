// The paid in / paid out reason picker: the shop's reasons for the movement
// as tiles, with the supplier row standing in for the shop's "supplier paid
// out" reason when the till has suppliers. A shop with no list for the kind
// gets the empty answer at once, and the caller opens the full cash movement
// dialog instead.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/presentation/reason_lists.h"
#include "keelson/cash/cash_movement_type.h"

class QQuickItem;

// One row to pick: a reason, or the supplier row.
struct CashReasonAnswer {
  std::optional<QString> categoryId{};
  QString name{};
  std::optional<QString> reasonId{};
  bool supplier = false;

  bool operator==(const CashReasonAnswer&) const = default;
  // No category, name, reason or supplier: the empty answer, which sends staff
  // to the cash movement dialog instead.
  [[nodiscard]] bool empty() const { return !categoryId && name.isEmpty() && !reasonId && !supplier; }
  // The tile's key: "cash-pick-" and the reason id, else the category id, else "supplier".
  [[nodiscard]] QString key() const;
};

// The rows of the picker in list order. For a paid out with at least one
// supplier, the first reason named "supplier paid out" or "supplier payment"
// (any case, trimmed) becomes the supplier row.
[[nodiscard]] QList<CashReasonAnswer> cashReasonRows(const QList<CashReason>& reasons,
                                                     const QList<TillSupplier>& suppliers, bool paidOut);

class CashReasonPicker : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showCashReasonDialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString amountText READ amountText CONSTANT)
  Q_PROPERTY(bool paidOut READ paidOut CONSTANT)
  // {key, name} of each row.
  Q_PROPERTY(QVariantList rows READ rowItems NOTIFY rowsChanged)

 public:
  // `type` is paid in or paid out.
  CashReasonPicker(std::int64_t amountPence, CashMovementType type, ShiftReasonLists& lists, QObject* parent = nullptr);

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString amountText() const;
  [[nodiscard]] bool paidOut() const { return _type == CashMovementType::paidOut; }
  [[nodiscard]] QList<CashReasonAnswer> rows() const;
  [[nodiscard]] QVariantList rowItems() const;
  // True once the reasons are read and give no row: the picker answers the empty answer.
  [[nodiscard]] bool closesEmpty() const;
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<CashReasonAnswer>& answer() const { return _answer; }

  // A tap on a tile.
  Q_INVOKABLE void pick(int row);
  // "Close" or a tap outside.
  Q_INVOKABLE void dismiss();
  // Drawn for the first time: a shop without a list is answered at once.
  Q_INVOKABLE void shown();

 signals:
  void rowsChanged();
  void closed();

 private:
  void finish(std::optional<CashReasonAnswer> answer);

  std::int64_t _amountPence;
  CashMovementType _type;
  ShiftReasonLists& _lists;
  bool _closed = false;
  std::optional<CashReasonAnswer> _answer;
};

QCoro::Task<std::optional<CashReasonAnswer>> showCashReasonDialog(QQuickItem* over, ShiftReasonLists& lists,
                                                                  std::int64_t amountPence, CashMovementType type);
