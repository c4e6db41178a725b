// Follows the card machine linked to this till in the back office: the
// card_terminal_id of this till's synced tills row, read live, so the device
// choice switches to the linked machine as soon as the row arrives.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "core/db/sync/sync_database.h"
#include "core/hardware/till_devices.h"

class LinkedCardMachineWatch final : public QObject {
  Q_OBJECT
 public:
  // The till id is empty while the till has none. A blank id in the row counts
  // as no machine. Failures of the read are reported as "linked card machine"
  // and leave the last value in place.
  LinkedCardMachineWatch(std::shared_ptr<SyncDatabase> db, const QString& tillId,
                         std::shared_ptr<LinkedCardMachineNotifier> linked, QObject* parent = nullptr);

 private:
  std::shared_ptr<SyncDatabase> _db;
  std::unique_ptr<QObject> _watch;
};
