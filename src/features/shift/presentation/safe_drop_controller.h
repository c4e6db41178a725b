// The safe drop of a counted drawer: staff key the number of the can and how
// much stays in the till, and the rest of the count goes to the safe. The
// screen only collects the two values; the count that called it records the
// drop.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

class QQuickItem;

// How much a counted drawer drops to the safe, and into which can (none when
// nothing is dropped).
struct SafeDropResult {
  std::int64_t pence = 0;
  std::optional<QString> can{};

  bool operator==(const SafeDropResult&) const = default;
};

class SafeDropController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showSafeDropDialog")
  Q_PROPERTY(QString can READ can NOTIFY changed)
  Q_PROPERTY(QString countedText READ countedText CONSTANT)
  Q_PROPERTY(QString staysText READ staysText NOTIFY changed)
  Q_PROPERTY(QString dropText READ dropText NOTIFY changed)
  Q_PROPERTY(bool padOnCan READ padOnCan NOTIFY changed)
  Q_PROPERTY(bool staysTooMuch READ staysTooMuch NOTIFY changed)
  Q_PROPERTY(QString failureNote READ failureNote NOTIFY changed)
  Q_PROPERTY(QString mainKey READ mainKey NOTIFY changed)
  Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY changed)
  Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY changed)

 public:
  // `staysPence` is what should stay in the till; the screen starts at the
  // smaller of it and the count, so it never starts dropping more than counted.
  SafeDropController(std::int64_t countedPence, std::int64_t staysPence, QObject* parent = nullptr);

  [[nodiscard]] QString can() const { return _can; }
  [[nodiscard]] QString countedText() const;
  [[nodiscard]] std::int64_t staysPence() const;
  [[nodiscard]] QString staysText() const;
  // The counted cash less what stays; 0 while more stays than was counted.
  [[nodiscard]] std::int64_t dropPence() const;
  [[nodiscard]] QString dropText() const;
  [[nodiscard]] bool padOnCan() const { return _padOnCan; }
  [[nodiscard]] bool staysTooMuch() const { return staysPence() > _countedPence; }
  [[nodiscard]] QString failureNote() const;
  [[nodiscard]] QString mainKey() const;
  [[nodiscard]] QString mainLabel() const;
  [[nodiscard]] bool mainEnabled() const;
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<SafeDropResult>& result() const { return _result; }

  // A keypad key: "0".."9", "del" or "clear".
  Q_INVOKABLE void key(const QString& key);
  // Digits typed or scanned into the can field.
  Q_INVOKABLE void setCan(const QString& text);
  // The can field took the focus.
  Q_INVOKABLE void padToCan();
  // A tap on the "Stays in till" box.
  Q_INVOKABLE void padToStays();
  // "Next" or "Confirm safe drop".
  Q_INVOKABLE void main();

 signals:
  void changed();
  // The can field should take the focus, or give it up.
  void canFocus(bool focused);
  void closed();

 private:
  std::int64_t _countedPence;
  QString _can;
  QString _stays;
  bool _padOnCan;
  bool _prefilled = true;
  bool _closed = false;
  std::optional<SafeDropResult> _result;
};

// Shows the safe drop screen over `over`; without a screen nothing is dropped.
QCoro::Task<SafeDropResult> showSafeDropDialog(QQuickItem* over, std::int64_t countedPence, std::int64_t staysPence);
