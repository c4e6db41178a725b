// The protected store of an end-to-end test's till: a file in the test's
// temporary folder, so a restarted process finds the secrets of the one
// before it. Built only into builds made with the tests; a shop's till keeps
// its secrets in the PC's protected store.
#pragma once

#include <QString>

#include "keelson/storage/secret_store.h"

class TestSecretFile final : public SecretStore {
 public:
  explicit TestSecretFile(QString path) : _path(std::move(path)) {}
  QCoro::Task<std::optional<QString>> read(QString name) override;
  QCoro::Task<> write(QString name, QString secret) override;
  QCoro::Task<> remove(QString name) override;

 private:
  QString _path;
};
