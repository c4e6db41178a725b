// Small values that sit beside the open sale: the cash paid in or out with
// it, the hold on opening the till by itself, and the switch that says
// whether receipts print after each sale. The ones that fall back when the
// person (or the shift) changes are told of each change by the session.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

#include "features/sale/domain/cash_line.h"

class CashLines : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  [[nodiscard]] const QList<CashLine>& lines() const { return _lines; }
  QList<CashLine> add(const CashLine& line);
  // Clears the selection first; an index outside the list removes nothing.
  void removeAt(int index);
  void clear();

 signals:
  void changed();
  // The cash-line selection must become none.
  void selectionCleared();

 private:
  QList<CashLine> _lines;
};

// Remembers the person (and shift) it was last told of, and says whether a
// new report is a change.
class SessionWatch {
 public:
  SessionWatch(std::optional<QString> staffId, std::optional<QString> shiftId)
      : _staffId(std::move(staffId)), _shiftId(std::move(shiftId)) {}
  bool personChanged(const std::optional<QString>& staffId) { return std::exchange(_staffId, staffId) != staffId; }
  bool shiftChanged(const std::optional<QString>& shiftId) { return std::exchange(_shiftId, shiftId) != shiftId; }

 private:
  std::optional<QString> _staffId;
  std::optional<QString> _shiftId;
};

// While held, the open-till screen does not open a shift by itself. Any
// change of person lets go.
class OpenByHandNotifier : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool held READ held NOTIFY changed)

 public:
  explicit OpenByHandNotifier(std::optional<QString> staffId, QObject* parent = nullptr)
      : QObject(parent), _watch(std::move(staffId), std::nullopt) {}

  [[nodiscard]] bool held() const { return _held; }
  void hold() { set(true); }
  void personIs(const std::optional<QString>& staffId) {
    if (_watch.personChanged(staffId)) set(false);
  }

 signals:
  void changed();

 private:
  void set(bool held) {
    if (std::exchange(_held, held) != held) emit changed();
  }
  SessionWatch _watch;
  bool _held = false;
};

// True: receipts print after each sale; false: only when asked for. Falls
// back to false whenever the person or the shift changes.
class PrinterSwitch : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool on READ on WRITE set NOTIFY changed)

 public:
  PrinterSwitch(std::optional<QString> staffId, std::optional<QString> shiftId, QObject* parent = nullptr)
      : QObject(parent), _watch(std::move(staffId), std::move(shiftId)) {}

  [[nodiscard]] bool on() const { return _on; }
  void set(bool on) {
    if (std::exchange(_on, on) != on) emit changed();
  }
  void personIs(const std::optional<QString>& staffId) {
    if (_watch.personChanged(staffId)) set(false);
  }
  void shiftIs(const std::optional<QString>& shiftId) {
    if (_watch.shiftChanged(shiftId)) set(false);
  }

 signals:
  void changed();

 private:
  SessionWatch _watch;
  bool _on = false;
};
