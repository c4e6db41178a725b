// The "Enter code" dialog of the Data tab: six hidden digits checked at once
// when the sixth is typed. A wrong code empties the boxes and turns them red;
// after five wrong codes the gate stays shut for a minute, whatever is typed.
// A build without the code's key says so and takes no digits.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>

#include <functional>
#include <memory>

#include "features/hardware/domain/data_code.h"

class DataCodeEntry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the diagnostics dialog")
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(bool refused READ refused NOTIFY changed)
  Q_PROPERTY(QString warning READ warning NOTIFY changed)

 public:
  // `gate` lives as long as the session, so closing the dialog does not reopen a shut gate.
  // `shopDate` is the shop's date now.
  DataCodeEntry(std::shared_ptr<DataCodeGate> gate, std::function<QDate()> shopDate, QObject* parent = nullptr);

  // The digits typed so far.
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] bool refused() const { return _refused; }
  // "That code isn’t right. Try again." after a wrong code, or why nothing is
  // checked: the gate is shut, or the build has no key.
  [[nodiscard]] QString warning() const;

  // Each change of the hidden field: anything but digits is dropped, six at most.
  Q_INVOKABLE void type(const QString& text);

 signals:
  void changed();
  // The right code: the Data tab opens.
  void accepted();

 private:
  std::shared_ptr<DataCodeGate> _gate;
  std::function<QDate()> _shopDate;
  QString _text;
  bool _refused = false;
  bool _locked = false;
};
