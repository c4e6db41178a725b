// In-memory secrets: every operation completes at once.
#include "keelson/storage/memory_secret_store.h"

// Keeps secrets in a hash that lasts only as long as this object; writing a name again replaces
// its value, and removing an absent name does nothing.
QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString name) {
  const auto found = _secrets.constFind(name);
  if (found == _secrets.cend()) co_return std::nullopt;
  co_return *found;
}

QCoro::Task<> MemorySecretStore::write(QString name, QString secret) {
  _secrets.insert(name, secret);
  co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString name) {
  _secrets.remove(name);
  co_return;
}
