// The cashback dialog: how much cash the customer wants back on a card
// payment, up to the till's most. It changes nothing itself: it answers the
// amount to set, 0 to take the cashback off, or none when closed.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

class QQuickItem;

class CashbackQuestion : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showCashbackDialog")
  Q_PROPERTY(QString text READ text NOTIFY changed)
  // The quick amounts offered, each {pence, label}, in rows of four.
  Q_PROPERTY(QVariantList quickAmounts READ quickAmounts CONSTANT)
  Q_PROPERTY(QString overNote READ overNote NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(bool canRemove READ canRemove CONSTANT)
  Q_PROPERTY(QString currency READ currency CONSTANT)

 public:
  CashbackQuestion(qint64 currentPence, qint64 maxPence, QObject* parent = nullptr);

  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] QVariantList quickAmounts() const;
  [[nodiscard]] std::optional<qint64> value() const;
  [[nodiscard]] bool over() const;
  [[nodiscard]] QString overNote() const;
  [[nodiscard]] bool canAdd() const;
  [[nodiscard]] bool canRemove() const { return _current > 0; }
  [[nodiscard]] QString currency() const;
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<qint64>& result() const { return _result; }

  // Keys of the pad or the keyboard: a digit, "00" or "del".
  Q_INVOKABLE void key(const QString& key);
  // A quick amount replaces what is keyed.
  Q_INVOKABLE void fill(qint64 pence);
  Q_INVOKABLE void add();
  Q_INVOKABLE void removeCashback();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void closed();

 private:
  void finish(std::optional<qint64> result);

  qint64 _current = 0;
  qint64 _max = 0;
  QString _text;
  bool _closed = false;
  std::optional<qint64> _result;
};

QCoro::Task<std::optional<qint64>> showCashbackDialog(QQuickItem* over, qint64 currentPence, qint64 maxPence);
