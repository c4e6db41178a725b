// The getting-started flag and its device document.
#include "app/getting_started/getting_started_store.h"

#include "keelson/errors.h"

namespace {
const QString kDocument = QStringLiteral("getting_started");
}

QCoro::Task<bool> GettingStartedStore::read() {
  try {
    const std::optional<LocalDocument> document = co_await _store->readJson(kDocument);
    if (!document || !document->is_object()) co_return false;
    const auto pending = document->find("pending");
    // The order matters: the entry must exist before its type is tested, and the type must fit
    // before the value is taken. A "pending" of 1 or "true" therefore reads as no.
    co_return pending != document->end() && pending->is_boolean() && pending->get<bool>();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read getting started"));
  }
  // Reached only after a failed read, since a co_return is not allowed to be skipped over by the
  // report.
  co_return false;
}

QCoro::Task<void> GettingStartedStore::write(bool pending) {
  try {
    if (pending) {
      LocalDocument document = LocalDocument::object();
      document["pending"] = true;
      co_await _store->writeJson(kDocument, std::move(document));
    } else {
      // Removing the document is enough, because read() takes a missing one as not pending.
      co_await _store->deleteJson(kDocument);
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("save getting started"));
  }
}

GettingStarted::GettingStarted(std::shared_ptr<GettingStartedStore> store, bool initiallyPending, QObject* parent)
    : QObject(parent), _store(std::move(store)), _pending(initiallyPending) {}

// The flag is stored before the signal goes out, so a slot that asks pending() gets the new value.
// The write is started even when the flag did not change.
void GettingStarted::set(bool pending) {
  const bool changed = _pending != pending;
  _pending = pending;
  if (changed) emit pendingChanged();
  // Not waited for: the screen follows the flag even if the write fails.
  [[maybe_unused]] auto writing = _store->write(pending);
}

void GettingStarted::show() { set(true); }

void GettingStarted::done() { set(false); }
