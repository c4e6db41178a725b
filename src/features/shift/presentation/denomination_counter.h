// The state behind the counting control that every drawer count uses (the
// float, the change of cashier, the X and the Z): one keyed amount for each
// note and coin, the selected field and whether it is still being keyed. It
// hands its owner a CountedCash after every edit. A screen that wants fresh
// fields makes a new counter.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "features/shift/domain/counted_cash.h"

class DenominationCounter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the count screen's controller")
  // The fields of each group in order, as maps: index, pence, label, key,
  // countKey, problemKey, amount (symbol and text, or ""), pieces ("× 2" or ""),
  // problem, selected.
  Q_PROPERTY(QVariantList notes READ notes NOTIFY fieldsChanged)
  Q_PROPERTY(QVariantList coins READ coins NOTIFY fieldsChanged)
  Q_PROPERTY(int selected READ selected NOTIFY fieldsChanged)
  Q_PROPERTY(double totalPence READ totalPenceValue NOTIFY countChanged)
  Q_PROPERTY(QString totalText READ totalText NOTIFY countChanged)
  Q_PROPERTY(bool complete READ complete NOTIFY countChanged)

 public:
  // `denominations` in pence, largest first; `currencyCode` tells notes from coins.
  DenominationCounter(QList<qint64> denominations, QString currencyCode, QString keyPrefix,
                      QMap<qint64, std::int64_t> initialAmounts = {}, QObject* parent = nullptr);

  [[nodiscard]] const QList<qint64>& denominations() const { return _denominations; }
  [[nodiscard]] QVariantList notes() const { return group(true); }
  [[nodiscard]] QVariantList coins() const { return group(false); }
  [[nodiscard]] int selected() const { return _selected; }
  [[nodiscard]] bool settled() const { return _settled; }
  [[nodiscard]] const CountedCash& count() const { return _count; }
  [[nodiscard]] double totalPenceValue() const { return static_cast<double>(_count.totalPence); }
  [[nodiscard]] QString totalText() const;
  [[nodiscard]] bool complete() const { return _count.complete; }
  // The keyed text of a denomination ("" when nothing is keyed).
  [[nodiscard]] QString amountText(qint64 denomination) const { return _amounts.value(denomination); }
  // Whether the field shows "Check amount" now.
  [[nodiscard]] bool showsProblem(qint64 denomination) const;

  // A digit or "00" from the keypad or the keyboard, on the selected field.
  Q_INVOKABLE void key(const QString& digits);
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void clear();
  // A tap on a field: settles, then selects it.
  Q_INVOKABLE void select(int index);
  // Tab, Enter, right arrow / Shift+Tab, left arrow: settle, then move,
  // stopping at either end.
  Q_INVOKABLE void next();
  Q_INVOKABLE void previous();
  // A tap outside the control.
  Q_INVOKABLE void settle();
  // A key press from the keyboard; true when the control used it.
  Q_INVOKABLE bool keyPressed(int key, int modifiers, const QString& text);

 signals:
  void fieldsChanged();
  void countChanged();
  // After every edit of an amount, with the new count.
  void counted(const CountedCash& count);

 private:
  [[nodiscard]] QVariantList group(bool notes) const;
  void edit(const QString& keyName);
  void move(int by);

  QList<qint64> _denominations;
  QString _currencyCode;
  QString _keyPrefix;
  QMap<qint64, QString> _amounts;
  int _selected = 0;
  bool _settled = true;
  CountedCash _count;
};
