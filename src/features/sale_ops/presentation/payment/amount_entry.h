// The amount keypad dialog: one whole number keyed on the touch screen, a
// count, money in pence, a percentage or a weight in thousandths of the sale
// unit, within the kind's range. It answers the number, or none when closed.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/catalogue/sale_unit.h"

class QQuickItem;

// The kind decides how the text is read, how many decimals it takes, which range can be confirmed
// and which sign is displayed.
enum class AmountKind { number, money, percent, weight };

// One use of the keypad. It closes once, by confirm() or dismiss(), and calls to either after that
// do nothing.
class AmountEntry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showAmountDialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
  Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
  Q_PROPERTY(QString display READ display NOTIFY changed)
  Q_PROPERTY(QString warning READ warning NOTIFY changed)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
  Q_PROPERTY(bool money READ money CONSTANT)
  Q_PROPERTY(bool decimal READ decimal CONSTANT)
  Q_PROPERTY(bool clearKey READ clearKey CONSTANT)

 public:
  // In pence, so 9,999.99 is the highest price that can be confirmed. A higher amount brings up
  // the warning.
  static constexpr qint64 kMostMoney = 999999;

  struct Options {
    QString title{};
    QString subtitle{};
    AmountKind kind = AmountKind::number;
    QString confirmLabel{};
    // Read only for a weight, where it sets the decimals and the unit word.
    SaleUnit unit = SaleUnit::each;
    bool clearKey = true;
  };

  explicit AmountEntry(Options options, QObject* parent = nullptr);

  [[nodiscard]] QString title() const { return _o.title; }
  [[nodiscard]] QString subtitle() const { return _o.subtitle; }
  [[nodiscard]] QString confirmLabel() const { return _o.confirmLabel; }
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] QString display() const;
  [[nodiscard]] QString warning() const;
  [[nodiscard]] std::optional<qint64> value() const;
  [[nodiscard]] bool canConfirm() const;
  [[nodiscard]] bool money() const { return _o.kind == AmountKind::money; }
  // False for money although that has two decimals.
  [[nodiscard]] bool decimal() const { return _o.kind != AmountKind::money && decimals() > 0; }
  [[nodiscard]] bool clearKey() const { return _o.clearKey; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  // Stays empty until confirm() succeeds, so after closing, none means the dialog was dismissed.
  [[nodiscard]] const std::optional<qint64>& result() const { return _result; }

  // A digit, "00" or ".".
  Q_INVOKABLE void key(const QString& key);
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void clear();
  // Ignored while canConfirm() is false, so a result is always within its kind's range.
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void closed();

 private:
  [[nodiscard]] int decimals() const;
  void setText(QString text);

  // Not changed after construction, which lets the properties read from it be CONSTANT.
  Options _o;
  // The raw keyed text, without currency sign, percent sign or unit; display() adds those.
  QString _text;
  bool _closed = false;
  std::optional<qint64> _result;
};

QCoro::Task<std::optional<qint64>> showAmountDialog(QQuickItem* over, AmountEntry::Options options);
