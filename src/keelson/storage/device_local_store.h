// The device-local store on this PC: one JSON file per document in the
// application-support folder, and secrets in the PC's protected store.
// Writes go through a temporary file that then replaces the document, and the
// operations on one document name run one at a time, in the order issued.
#pragma once

#include <QFuture>
#include <QHash>
#include <QString>

#include <memory>
#include <stdexcept>

#include "keelson/storage/local_store.h"
#include "keelson/storage/secret_store.h"

// A document file could not be read or written even after the retries.
class LocalStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DeviceLocalStore final : public LocalStore {
 public:
  // Finds (and creates) the application-support folder. Start-up passes the
  // PC's protected store; tests and the demo pass an in-memory one.
  static QCoro::Task<std::unique_ptr<DeviceLocalStore>> open(std::unique_ptr<SecretStore> secrets);

  [[nodiscard]] const QString& folder() const { return _folder; }
  // The file that holds the document `name`.
  [[nodiscard]] QString documentPath(const QString& name) const;

  QCoro::Task<std::optional<LocalDocument>> readJson(QString name) override;
  QCoro::Task<> writeJson(QString name, LocalDocument document) override;
  // Makes the document on a worker when its turn comes, or not at all when a
  // later write or delete of the name was asked meanwhile.
  QCoro::Task<> writeMadeJson(QString name, DocumentMaker make) override;
  QCoro::Task<> deleteJson(QString name) override;

  QCoro::Task<std::optional<QString>> readSecret(QString name) override;
  QCoro::Task<> writeSecret(QString name, QString secret) override;
  QCoro::Task<> deleteSecret(QString name) override;

 private:
  DeviceLocalStore(QString folder, std::unique_ptr<SecretStore> secrets);

  QCoro::Task<> write(QString name, LocalDocument document);
  QCoro::Task<> remove(QString name);

  QString _folder;
  std::unique_ptr<SecretStore> _secrets;
  // Per name, the completion of the operation queued last (its failure is
  // not kept). An entry is never removed.
  QHash<QString, QFuture<void>> _turns;
  // Per name, how many writes and deletes were asked for.
  QHash<QString, quint64> _asked;
};
