/*
 * Each call reads the whole JSON document, compares one key and writes the document back, catching
 * read and save failures separately so that neither stops the answer.
 */
#include "features/shift/data/z_due_store.h"

#include "keelson/errors.h"
#include "keelson/storage/local_store.h"

namespace {
const QString kDocument = QStringLiteral("z_due");
}  // namespace

QCoro::Task<bool> ZDueStore::once(QString key, QString value) {
  LocalDocument document = LocalDocument::object();
  try {
    // A missing document or one that isn't a JSON object leaves the empty object in place, ready
    // for the keyed write below.
    if (auto read = co_await _store->readJson(kDocument); read && read->is_object()) document = std::move(*read);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the Z report reminders"));
  }
  const std::string name = key.toStdString();
  const std::string given = value.toStdString();
  // Only the latest value is held per key: with saves succeeding, A, B, then A again answers true
  // three times.
  if (const auto found = document.find(name); found != document.end() && found->is_string() && *found == given)
    co_return false;
  document[name] = given;
  try {
    co_await _store->writeJson(kDocument, std::move(document));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("save the Z report reminders"));
  }
  co_return true;
}
