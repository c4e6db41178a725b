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

#include <functional>
#include <optional>

#include "features/sale_screen/domain/actions/till_action_answers.h"
#include "features/shift/domain/shift.h"
#include "keelson/platform/value_notifier.h"

// What the panel reads of the session. Each hook may be left empty: the
// plain answer beside it is used.
struct ZDuePanelInputs {
  // A Z is due for the open shift (no).
  std::function<bool()> zDue{};
  // The basket has no lines (yes).
  std::function<bool()> basketEmpty{};
  // A paid sale is being saved (no).
  std::function<bool()> saving{};
  // The till is in wastage mode (no).
  std::function<bool()> wastage{};
  std::function<std::optional<Shift>()> shift{};
  // This till's number while the till identity is known.
  std::function<std::optional<int>()> tillNumber{};
  // Who may run the Z here (may run).
  std::function<ZRules()> rules{};
  // The signed-in person may close the till (no).
  std::function<bool()> mayCloseTill{};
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
  explicit ZDuePanelController(ZDuePanelInputs inputs, QObject* parent = nullptr);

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
  ZDuePanelInputs _in;
  bool _shown = false;
};
