// The one rule every store applies to names before touching a file or the keychain.
#include "keelson/storage/local_store.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

void checkStoreName(const QString& name) {
  const bool allowed = !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
  });
  // The name is not echoed back: a caller that passed the wrong argument may
  // have passed a secret.
  if (!allowed) throw std::invalid_argument("device store names may hold only a-z, 0-9 and _");
}

QCoro::Task<> LocalStore::writeMadeJson(QString name, DocumentMaker make) {
  return writeJson(std::move(name), make());
}
