// Which card machine the back office linked to a till: the card_terminal_id
// of the till's synced row, followed live so that the till switches machines
// as soon as the row changes.
#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class LinkedCardMachineRepository {
 public:
  virtual ~LinkedCardMachineRepository() = default;

  // Calls `onLinked` with the machine id linked to till `tillId` now and after
  // every change of the tills, none when the row is missing or its id blank;
  // a failed read goes to `onError` and the watch goes on. The watch lasts as
  // long as the object handed back.
  [[nodiscard]] virtual std::unique_ptr<QObject> watchLinkedMachine(
      QString tillId, std::function<void(const std::optional<QString>&)> onLinked,
      std::function<void(const std::exception_ptr&)> onError) = 0;
};
