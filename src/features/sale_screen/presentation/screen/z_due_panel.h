// The "Z report due" panel over the whole sale screen. It shows while a Z is
// due, but never over a sale: the lock waits until the basket is empty, no
// paid sale is being saved and the till is out of wastage mode. It offers
// "Run Z report" (when the Z may be run here, or this till's X must come
// first; staff without the close-till permission see it disabled) or says
// why the day is closed elsewhere, and always "Lock till".
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <optional>

#include "features/sale_screen/domain/actions/till_action_answers.h"
#include "features/shift/domain/shift.h"
#include "keelson/platform/value_notifier.h"

// What the panel reads of the session.
class ZDueFacts {
 public:
  virtual ~ZDueFacts() = default;
  // A Z is due for the open shift.
  [[nodiscard]] virtual bool zDue() const = 0;
  [[nodiscard]] virtual bool basketEmpty() const = 0;
  // A paid sale is being saved.
  [[nodiscard]] virtual bool saving() const = 0;
  [[nodiscard]] virtual bool wastage() const = 0;
  [[nodiscard]] virtual std::optional<Shift> shift() const = 0;
  // This till's number while the till identity is known.
  [[nodiscard]] virtual std::optional<int> tillNumber() const = 0;
  // Who may run the Z here.
  [[nodiscard]] virtual ZRules rules() const = 0;
  // The signed-in person may close the till.
  [[nodiscard]] virtual bool mayCloseTill() const = 0;
};

class ZDuePanelController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the sale screen")

  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString openedAt READ openedAt NOTIFY changed)
  Q_PROPERTY(QString till READ till NOTIFY changed)
  Q_PROPERTY(bool runShown READ runShown NOTIFY changed)
  Q_PROPERTY(bool runEnabled READ runEnabled NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)

 public:
  // `facts` must outlive the panel.
  explicit ZDuePanelController(const ZDueFacts& facts, QObject* parent = nullptr);

  // The session values to follow; each change looks at the lock again.
  void follow(QObject* source, const char* changedSignal);

  [[nodiscard]] bool shown() const { return _shown; }
  // The open shift's opening in shop time, "" while no shift is open.
  [[nodiscard]] QString openedAt() const;
  // "Till 3", or "" while the till is unknown.
  [[nodiscard]] QString till() const;
  [[nodiscard]] bool runShown() const;
  [[nodiscard]] bool runEnabled() const;
  [[nodiscard]] QString note() const;

  Q_INVOKABLE void runZ();
  Q_INVOKABLE void lock();

 public slots:
  void refresh();

 signals:
  void changed();
  void runZWanted();
  void lockWanted();

 private:
  const ZDueFacts& _in;
  bool _shown = false;
};
