/*
 * Keeps named secrets as the members of one JSON object in a file. Nothing is held between calls:
 * each one loads the whole object, and a change writes it all back.
 */
#include "app/test_driver/test_secret_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <qcoro/qcorotask.h>

namespace {

QJsonObject readAll(const QString& path) {
  QFile file(path);
  // A file not yet made holds no secrets, so the first write creates it.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

void writeAll(const QString& path, const QJsonObject& secrets) {
  QSaveFile file(path);
  // QSaveFile replaces the old file only at commit, so a failed write leaves that one whole.
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(secrets).toJson()) < 0 || !file.commit()) {
    throw SecretStoreUnavailable(QStringLiteral("the test's secret file cannot be written"));
  }
}

}  // namespace

QCoro::Task<std::optional<QString>> TestSecretFile::read(QString name) {
  const QJsonObject secrets = readAll(_path);
  if (!secrets.contains(name)) co_return std::nullopt;
  co_return secrets.value(name).toString();
}

QCoro::Task<> TestSecretFile::write(QString name, QString secret) {
  QJsonObject secrets = readAll(_path);
  secrets.insert(name, secret);
  writeAll(_path, secrets);
  co_return;
}

QCoro::Task<> TestSecretFile::remove(QString name) {
  QJsonObject secrets = readAll(_path);
  if (!secrets.contains(name)) co_return;
  secrets.remove(name);
  writeAll(_path, secrets);
}
