#include "core/hardware/linked_card_machine_watch.h"

LinkedCardMachineWatch::LinkedCardMachineWatch(LinkedCardMachineRepository& machines, const QString& tillId,
                                               std::shared_ptr<LinkedCardMachineNotifier> linked, QObject* parent)
    : QObject(parent) {
  _watch = machines.watchLinkedMachine(
      tillId,
      [linked](const std::optional<QString>& id) {
        const LinkedCardMachine next{.loaded = true, .failed = false, .id = id};
        // Every change of the tills table answers again; only a new id rebuilds the machine.
        if (linked->value() != next) linked->set(next);
      },
      reported(QStringLiteral("linked card machine")));
}
