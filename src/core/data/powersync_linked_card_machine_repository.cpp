// Following the card machine linked to a till in the till database.
#include "core/data/powersync_linked_card_machine_repository.h"

#include "core/db/watched_rows.h"

namespace {

const QString kLinkedSql = QStringLiteral("SELECT card_terminal_id FROM tills WHERE id = ? LIMIT 1");

// Turns the rows of one read into the linked id: no row, a null and a text of spaces alone all
// come out as none, so the watcher has a single case for an unlinked till.
std::optional<QString> linkedIdOf(const SqlRows& rows) {
  if (rows.empty()) return std::nullopt;
  const QVariant id = rows.front().value(u"card_terminal_id");
  if (id.isNull() || id.toString().trimmed().isEmpty()) return std::nullopt;
  // Trimming serves only the blank test; the id is handed on exactly as stored.
  return id.toString();
}

}  // namespace

PowerSyncLinkedCardMachineRepository::PowerSyncLinkedCardMachineRepository(std::shared_ptr<SyncDatabase> db)
    : _db(std::move(db)) {}

std::unique_ptr<QObject> PowerSyncLinkedCardMachineRepository::watchLinkedMachine(
    QString tillId, std::function<void(const std::optional<QString>&)> onLinked,
    std::function<void(const std::exception_ptr&)> onError) {
  // The table named last is the one whose changes run the query again.
  return watchQueryRows<QObject, std::optional<QString>>(_db->watch(kLinkedSql, {tillId}, {QStringLiteral("tills")}),
                                                         linkedIdOf, std::move(onLinked), std::move(onError));
}
