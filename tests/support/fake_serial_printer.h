// A serial receipt printer for tests: a pseudo-terminal pair whose far end
// behaves as the fake network printer does. The transport opens `port()` (the
// pty's device node) as a serial port; this side records every byte and
// answers each DLE EOT status question as scripted, or stays silent, or stops
// reading so that writes back up.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

#include "support/fake_printer.h"

class FakeSerialPrinter : public QObject {
  Q_OBJECT
 public:
  explicit FakeSerialPrinter(QObject* parent = nullptr);
  ~FakeSerialPrinter() override;

  // The device node to open, such as /dev/pts/7.
  [[nodiscard]] QString port() const { return _port; }
  [[nodiscard]] const QByteArray& received() const { return _received; }
  [[nodiscard]] const QList<int>& questions() const { return _questions; }

  void setCondition(FakePrinter::Condition condition) { _answers.setCondition(condition); }
  void setSilent(bool silent) { _silent = silent; }
  // Stops reading the line, so the other end's writes fill the pty and stall.
  void setStalled(bool stalled);
  // Stops reading once this many bytes have come in.
  void stallAfter(qsizetype bytes) { _stallAfter = bytes; }

 private:
  void read();

  int _master = -1;
  int _slave = -1;
  QString _port;
  std::unique_ptr<QSocketNotifier> _notifier;
  FakePrinter _answers;
  QByteArray _received;
  qsizetype _parsed = 0;
  QList<int> _questions;
  bool _silent = false;
  std::optional<qsizetype> _stallAfter;
};
