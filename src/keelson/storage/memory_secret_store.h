// Secrets kept in memory only: the secret store of tests and of the demo,
// where nothing may reach the PC's keyring.
#pragma once

#include <QHash>

#include "keelson/storage/secret_store.h"

class MemorySecretStore final : public SecretStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString name) override;
  QCoro::Task<> write(QString name, QString secret) override;
  QCoro::Task<> remove(QString name) override;

 private:
  QHash<QString, QString> _secrets;
};
