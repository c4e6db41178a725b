// The device-local store kept in memory: the providers' default before start-up
// replaces it, and the store of training mode, where nothing may persist.
#pragma once

#include <QHash>

#include "keelson/storage/local_store.h"

class MemoryLocalStore final : public LocalStore {
 public:
  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override;
  QCoro::Task<> writeJson(QString name, LocalDocument document) override;
  QCoro::Task<> deleteJson(QString name) override;

  QCoro::Task<std::optional<QString>> readSecret(QString name) override;
  QCoro::Task<> writeSecret(QString name, QString secret) override;
  QCoro::Task<> deleteSecret(QString name) override;

 private:
  QHash<QString, LocalDocument> _documents;
  QHash<QString, QString> _secrets;
};
