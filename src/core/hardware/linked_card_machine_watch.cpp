#include "core/hardware/linked_card_machine_watch.h"

#include "core/db/watched_rows.h"

namespace {

const QString kLinkedSql = QStringLiteral("SELECT card_terminal_id FROM tills WHERE id = ? LIMIT 1");

std::optional<QString> linkedIdOf(const SqlRows& rows) {
  if (rows.empty()) return std::nullopt;
  const QVariant id = rows.front().value(u"card_terminal_id");
  if (id.isNull() || id.toString().trimmed().isEmpty()) return std::nullopt;
  return id.toString();
}

}  // namespace

LinkedCardMachineWatch::LinkedCardMachineWatch(std::shared_ptr<SyncDatabase> db, const QString& tillId,
                                               std::shared_ptr<LinkedCardMachineNotifier> linked, QObject* parent)
    : QObject(parent), _db(std::move(db)) {
  _watch = watchQueryRows<QObject, std::optional<QString>>(
      _db->watch(kLinkedSql, {tillId}, {QStringLiteral("tills")}), linkedIdOf,
      [linked](const std::optional<QString>& id) {
        const LinkedCardMachine next{.loaded = true, .failed = false, .id = id};
        // Every change of the tills table answers again; only a new id rebuilds the machine.
        if (linked->value() != next) linked->set(next);
      },
      reported(QStringLiteral("linked card machine")));
}
