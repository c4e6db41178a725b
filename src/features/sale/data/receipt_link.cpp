/*
 * Holds one base address in memory and mirrors it to a local document, so that urlFor can build a
 * link without waiting on storage. load and update both pass stored or received text through
 * usableReceiptBase before it reaches _base. They can overlap at a co_await, and _updates is how
 * load notices that update changed the base in the meantime.
 */
#include "features/sale/data/receipt_link.h"

#include <stdexcept>

#include "keelson/errors.h"
#include "keelson/receipt/receipt_link_url.h"
#include "keelson/storage/local_store.h"

namespace {

const QString kDocument = QStringLiteral("receipt_link");

}  // namespace

ReceiptLink::ReceiptLink(LocalStore* store) : _store(store) {}

QCoro::Task<> ReceiptLink::load() {
  if (!_store) co_return;
  const int updatesBefore = _updates;
  std::optional<QString> base;
  try {
    const std::optional<LocalDocument> document = co_await _store->readJson(kDocument);
    if (document && document->is_object()) {
      const auto found = document->find("base");
      if (found != document->end() && found->is_string())
        base = usableReceiptBase(QString::fromStdString(found->get<std::string>()));
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("receipt link load"));
    co_return;
  }
  if (_updates != updatesBefore) co_return;
  _base = base;
}

QCoro::Task<> ReceiptLink::update(std::optional<nlohmann::ordered_json> answer) {
  if (!answer || !answer->is_object()) co_return;
  const auto found = answer->find("receiptBaseUrl");
  if (found == answer->end()) co_return;
  if (!found->is_string() && !found->is_null())
    throw std::invalid_argument("the heartbeat's receiptBaseUrl is neither text nor null");
  const std::optional<QString> base =
      found->is_string() ? usableReceiptBase(QString::fromStdString(found->get<std::string>())) : std::nullopt;
  // An unchanged base stops here, so repeated heartbeats with the same address write nothing to
  // the store.
  if (base == _base) co_return;
  // Counter and base change before the write suspends, so urlFor uses the new base at once.
  ++_updates;
  _base = base;
  if (!_store) co_return;
  try {
    LocalDocument document = LocalDocument::object();
    // No base is stored as JSON null, which load skips as not being a string, so a withdrawn
    // address stays withdrawn after a restart.
    document["base"] = base ? LocalDocument(base->toStdString()) : LocalDocument(nullptr);
    co_await _store->writeJson(kDocument, std::move(document));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("receipt link save"));
  }
}

QCoro::Task<> ReceiptLink::onHeartbeat(std::optional<nlohmann::ordered_json> answer) {
  co_await update(std::move(answer));
}

std::optional<QString> ReceiptLink::urlFor(const std::optional<QString>& token) const {
  return receiptLinkUrl(_base, token);
}
