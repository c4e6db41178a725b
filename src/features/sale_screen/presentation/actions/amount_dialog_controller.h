// The amount keypad dialog's C++ side: what the box shows as keys are
// pressed, whether the action button may answer, and the sentence for an
// amount over the most; the one way to open it is showAmountDialog.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQuickItem>
#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale_screen/domain/actions/amount_keying.h"

class AmountDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showAmountDialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
  Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
  Q_PROPERTY(bool clearKey READ clearKey CONSTANT)
  // The keypad offers a point for a weight of a unit with decimals.
  Q_PROPERTY(bool decimal READ decimal CONSTANT)
  Q_PROPERTY(bool money READ money CONSTANT)
  Q_PROPERTY(QString shown READ shown NOTIFY keyedChanged)
  Q_PROPERTY(bool valid READ valid NOTIFY keyedChanged)
  Q_PROPERTY(QString problem READ problem NOTIFY keyedChanged)

 public:
  struct Setup {
    QString actionLabel;
    AmountKind kind = AmountKind::money;
    QString subtitle;
    QString title;
    bool clearKey = true;
    SaleUnit unit = SaleUnit::each;
  };
  explicit AmountDialogController(Setup setup, QObject* parent = nullptr);

  [[nodiscard]] QString title() const { return _setup.title; }
  [[nodiscard]] QString subtitle() const { return _setup.subtitle; }
  [[nodiscard]] QString actionLabel() const { return _setup.actionLabel; }
  [[nodiscard]] bool clearKey() const { return _setup.clearKey; }
  [[nodiscard]] bool decimal() const { return _setup.kind == AmountKind::weight && decimalsOf(_setup.unit) > 0; }
  [[nodiscard]] bool money() const { return _setup.kind == AmountKind::money; }
  [[nodiscard]] QString shown() const { return amountShown(_setup.kind, _setup.unit, _keyed); }
  [[nodiscard]] bool valid() const;
  [[nodiscard]] QString problem() const { return amountProblem(_setup.kind, _value()).value_or(QString()); }
  [[nodiscard]] std::optional<std::int64_t> answer() const { return _answer; }

  Q_INVOKABLE void key(const QString& key);
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void clear();
  // The action button: keeps the value when it is valid; true when it did.
  Q_INVOKABLE bool confirm();
  Q_INVOKABLE void closed() { emit dialogClosed(); }

 signals:
  void keyedChanged();
  void dialogClosed();

 private:
  [[nodiscard]] std::optional<std::int64_t> _value() const { return amountValue(_setup.kind, _keyed); }
  void _set(const QString& keyed);

  Setup _setup;
  QString _keyed;
  std::optional<std::int64_t> _answer;
};

// Opens the amount keypad over the screen; the value in the kind's unit
// (a count, pence, whole percent or thousandths of the unit), or none when closed.
QCoro::Task<std::optional<std::int64_t>> showAmountDialog(QQuickItem* over, QString actionLabel, AmountKind kind,
                                                          QString subtitle, QString title, bool clearKey = true,
                                                          SaleUnit unit = SaleUnit::each);
