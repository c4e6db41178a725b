// The drawer openings made with "Open drawer" on one count screen. Each one
// is written as a no-sale row of 0 pence the moment it is made, so leaving
// the screen loses none. Before the till's first shift exists (counting the
// float to open it) there is no shift to write against: the opening is
// journalled at once with who made it, and its no-sale row follows on the new
// shift when the till opens.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"
#include "keelson/receipt/till_journal_entry.h"

class CountScreenSession;
class ShiftRepository;

class CountDrawerOpenings : public QObject {
  Q_OBJECT

 public:
  // `reason` goes on every row ("Counting the float", "Counting the till").
  CountDrawerOpenings(ShiftRepository& shifts, std::shared_ptr<CountScreenSession> session, QString reason,
                      QObject* parent = nullptr);

  // Whether the person counting may open the drawer from here.
  [[nodiscard]] bool allowed() const;
  // Openings waiting for a shift to be written against.
  [[nodiscard]] int waiting() const { return static_cast<int>(_waiting.size()); }

  // Opens the drawer for `staffId` on `shiftId` (none before the till opens).
  // Refused without the permission; answers whether the drawer opened.
  QCoro::Task<bool> open(std::optional<QString> shiftId, QString staffId);
  // Writes the openings that waited for a shift, in order, on `shiftId`.
  QCoro::Task<> recordWaiting(QString shiftId, QString staffId);

 signals:
  // The drawer did not open: staff open it with its key.
  void drawerStuck();

 private:
  ShiftRepository& _shifts;
  std::shared_ptr<CountScreenSession> _session;
  QString _reason;
  QList<Instant> _waiting;
};
