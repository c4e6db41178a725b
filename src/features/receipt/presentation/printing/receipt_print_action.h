// The print button of every dialog that shows a receipt or slip: it asks for
// the lines only when pressed, prints them by hand (so even with the printer
// switch off), counts the print under its key, and then reads "Printed" and
// stays disabled. A failed print leaves it ready to try again.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/receipt/receipt_line.h"

class QQuickItem;
class ReceiptPrinting;

class ReceiptPrintAction : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the dialog that prints")
  Q_PROPERTY(QString label READ label NOTIFY stateChanged)
  Q_PROPERTY(QString icon READ icon NOTIFY stateChanged)
  Q_PROPERTY(bool enabled READ enabled NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(bool printed READ printed NOTIFY stateChanged)

 public:
  using Lines = std::function<QCoro::Task<ReceiptLines>()>;

  struct Job {
    QString fileName;  // the job's title
    Lines lines;
    std::optional<QString> printKey{};
    QString printLabel = QStringLiteral("Print receipt");
  };

  ReceiptPrintAction(std::shared_ptr<ReceiptPrinting> printing, Job job, QObject* parent = nullptr);

  // "Printed" once printed, "Printing…" while busy, else the print label.
  [[nodiscard]] QString label() const;
  [[nodiscard]] QString icon() const;
  [[nodiscard]] bool enabled() const { return !_busy && !_printed; }
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] bool printed() const { return _printed; }

  // Prints over `context`'s window; ignored while busy or once printed.
  Q_INVOKABLE void press(QQuickItem* context);
  // The same, awaitable.
  QCoro::Task<> run(QQuickItem* context);

 signals:
  void stateChanged();
  // A print went through while the dialog is still there.
  void printSucceeded();

 private:
  std::shared_ptr<ReceiptPrinting> _printing;
  Job _job;
  bool _busy = false;
  bool _printed = false;
};
