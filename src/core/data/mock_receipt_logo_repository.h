// Receipt logo addresses held in memory, for a till with no database of its
// own (the demo): the list it is made with, answered once to each watch.
#pragma once

#include "core/data/receipt_logo_repository.h"

class MockReceiptLogoRepository final : public ReceiptLogoRepository {
 public:
  explicit MockReceiptLogoRepository(QStringList addresses = {}) : _addresses(std::move(addresses)) {}

  [[nodiscard]] std::unique_ptr<QObject> watchLogoAddresses(std::function<void(const QStringList&)> onAddresses,
                                                            std::function<void(const std::exception_ptr&)>) override {
    onAddresses(_addresses);
    return std::make_unique<QObject>();
  }

 private:
  QStringList _addresses;
};
