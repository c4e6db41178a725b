// Secrets in the desktop keyring through the Secret Service (QtKeychain over
// libsecret): the protected store of the till on Linux. Where no keyring
// answers, every operation fails with SecretStoreUnavailable; secrets are
// never written anywhere else.
#pragma once

#include "keelson/platform/clock.h"
#include "keelson/storage/secret_store.h"

class KeychainSecretStore final : public SecretStore {
 public:
  // `limit` bounds each keyring call: a keyring that never answers must not
  // hold start-up forever.
  explicit KeychainSecretStore(QString service, Millis limit = std::chrono::seconds(15));

  QCoro::Task<std::optional<QString>> read(QString name) override;
  QCoro::Task<> write(QString name, QString secret) override;
  QCoro::Task<> remove(QString name) override;

 private:
  QString _service;
  Millis _limit;
};
