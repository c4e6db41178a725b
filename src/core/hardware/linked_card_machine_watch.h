// Follows the card machine linked to this till in the back office: the
// machine named in this till's synced row, read live, so the device
// choice switches to the linked machine as soon as the row arrives.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "core/data/linked_card_machine_repository.h"
#include "core/hardware/till_devices.h"

class LinkedCardMachineWatch final : public QObject {
  Q_OBJECT
 public:
  // The till id is empty while the till has none. A blank id in the row counts
  // as no machine. Failures of the read are reported as "linked card machine"
  // and leave the last value in place.
  LinkedCardMachineWatch(LinkedCardMachineRepository& machines, const QString& tillId,
                         std::shared_ptr<LinkedCardMachineNotifier> linked, QObject* parent = nullptr);

 private:
  std::unique_ptr<QObject> _watch;
};
