// In-memory documents and secrets: every operation completes at once.
#include "keelson/storage/memory_local_store.h"

QCoro::Task<std::optional<LocalDocument>> MemoryLocalStore::readJson(QString name) {
  checkStoreName(name);
  const auto found = _documents.constFind(name);
  if (found == _documents.cend()) co_return std::nullopt;
  co_return *found;
}

QCoro::Task<> MemoryLocalStore::writeJson(QString name, LocalDocument document) {
  checkStoreName(name);
  if (!document.is_object()) throw std::invalid_argument("a device document must be a JSON object");
  // Stored as the file store would store it: through its JSON text, so a value
  // the file store could not write fails here too.
  _documents.insert(name, LocalDocument::parse(document.dump()));
  co_return;
}

QCoro::Task<> MemoryLocalStore::deleteJson(QString name) {
  checkStoreName(name);
  _documents.remove(name);
  co_return;
}

QCoro::Task<std::optional<QString>> MemoryLocalStore::readSecret(QString name) {
  checkStoreName(name);
  const auto found = _secrets.constFind(name);
  if (found == _secrets.cend()) co_return std::nullopt;
  co_return *found;
}

QCoro::Task<> MemoryLocalStore::writeSecret(QString name, QString secret) {
  checkStoreName(name);
  _secrets.insert(name, secret);
  co_return;
}

QCoro::Task<> MemoryLocalStore::deleteSecret(QString name) {
  checkStoreName(name);
  _secrets.remove(name);
  co_return;
}
