/*
 * Holds the default check source in memory and mirrors it in a JSON document. The constructor
 * starts the read, and a pick changes memory and signals before it writes, so listeners never wait
 * for the store.
 */
#include "features/product_check/data/default_check.h"

#include <exception>

#include "keelson/errors.h"

DefaultCheck::DefaultCheck(std::shared_ptr<LocalStore> store, QObject* parent)
    : QObject(parent), _store(std::move(store)) {
  // A QCoro task starts at once and runs on after its handle is dropped, so the constructor does
  // not wait for the read.
  auto loading = load();
}

QCoro::Task<> DefaultCheck::load() {
  if (!_store) co_return;
  const std::shared_ptr<bool> alive = _alive;
  std::shared_ptr<LocalStore> store = _store;
  std::optional<LocalDocument> document;
  try {
    document = co_await store->readJson(kDocument);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the default product check"));
    co_return;
  }
  if (!*alive || _picked || !document || !document->is_object()) co_return;
  const auto named = document->find("source");
  if (named == document->end() || !named->is_string()) co_return;
  const std::optional<CheckSource> source = checkSourceNamed(QString::fromStdString(named->get<std::string>()));
  if (!source || *source == _source) co_return;
  _source = *source;
  emit changed();
}

QCoro::Task<> DefaultCheck::pick(CheckSource source) {
  // Set before the first wait, so a read still under way finds it and leaves the picked source
  // alone.
  _picked = true;
  const bool moved = source != _source;
  _source = source;
  if (moved) emit changed();
  if (!_store) co_return;
  std::shared_ptr<LocalStore> store = _store;
  LocalDocument document = LocalDocument::object();
  document["source"] = nameOf(source).toStdString();
  try {
    co_await store->writeJson(kDocument, std::move(document));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("save the default product check"));
  }
}
