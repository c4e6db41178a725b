// The till's device-local store: small named JSON documents and named secrets
// that belong to this PC rather than to the shop's data (the till's identity
// and credential, hardware settings, the clock difference, the database key).
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

// Documents keep their keys in the order written: some are compared or sent as text.
using LocalDocument = nlohmann::ordered_json;
// Makes a document to be written. It may run on a worker thread, so it holds
// its own copies of what it reads.
using DocumentMaker = std::function<LocalDocument()>;

class LocalStore {
 public:
  virtual ~LocalStore() = default;

  // The document as a JSON object, or none when it is missing or not valid JSON.
  virtual QCoro::Task<std::optional<LocalDocument>> readJson(QString name) = 0;
  // Replaces the document whole; `document` must be a JSON object.
  virtual QCoro::Task<> writeJson(QString name, LocalDocument document) = 0;
  // Replaces the document with the one `make` makes, for a document too large
  // to make on the caller's thread at every change. It takes its place among
  // the writes at once, like writeJson. A store may make it on a worker, and
  // need not make or write it at all when another write or delete of the same
  // name was asked before its turn came, as that replaces it; this one makes
  // it at once and writes it with writeJson.
  virtual QCoro::Task<> writeMadeJson(QString name, DocumentMaker make);
  // Removes the document; a missing one is fine.
  virtual QCoro::Task<> deleteJson(QString name) = 0;

  // The secret's text, or none when nothing is stored under the name.
  virtual QCoro::Task<std::optional<QString>> readSecret(QString name) = 0;
  virtual QCoro::Task<> writeSecret(QString name, QString secret) = 0;
  virtual QCoro::Task<> deleteSecret(QString name) = 0;
};

// Document and secret names become file names and keychain keys, so only
// lower-case letters, digits and "_" are allowed; anything else throws
// std::invalid_argument.
void checkStoreName(const QString& name);
