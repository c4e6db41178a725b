// The logo addresses the shop's data names for its receipts: those of the
// receipt designs and of the sites, followed live so that a new logo is
// saved on the PC before anything prints with it.
#pragma once

#include <QObject>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class ReceiptLogoRepository {
 public:
  virtual ~ReceiptLogoRepository() = default;

  // Calls `onAddresses` with every non-empty logo address, without
  // duplicates, now and after every change; a failed read goes to `onError`
  // and the watch goes on. The first list may come before the call returns;
  // the watch lasts as long as the object handed back.
  [[nodiscard]] virtual std::unique_ptr<QObject> watchLogoAddresses(
      std::function<void(const QStringList&)> onAddresses, std::function<void(const std::exception_ptr&)> onError) = 0;
};
