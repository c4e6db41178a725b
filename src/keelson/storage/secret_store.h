// The PC's protected per-user secret store behind one interface: DPAPI-protected
// files on Windows, the desktop keyring (Secret Service) on Linux, and an
// in-memory map for tests and the demo. There is never a plain-file fallback.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "keelson/errors.h"

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The secret's text, or none when nothing is stored under the name.
  virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
  virtual QCoro::Task<> write(QString name, QString secret) = 0;
  // Removing a name that holds nothing succeeds.
  virtual QCoro::Task<> remove(QString name) = 0;
};

// The protected store could not be used (no keyring answers, access refused,
// the protected file is damaged). Its message is the sentence start-up shows;
// `detail()` is the store's own account, for the device log. Neither ever
// holds a secret.
class SecretStoreUnavailable : public std::runtime_error, public UserFacingException {
 public:
  explicit SecretStoreUnavailable(QString detail);
  [[nodiscard]] QString message() const override;
  [[nodiscard]] const QString& detail() const { return _detail; }

 private:
  QString _detail;
};

// The operating system's protected store for the current user.
std::unique_ptr<SecretStore> systemSecretStore();
