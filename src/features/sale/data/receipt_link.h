// Where customers find their receipt on the web. The backend hands out the
// base address of receipt links in every heartbeat answer; the till keeps the
// last one in the device document "receipt_link" so links survive a restart,
// and turns a sale's receipt token into its link.
#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/db/heartbeat/heartbeat_answer.h"

class LocalStore;

class ReceiptLink : public HeartbeatAnswerReader {
 public:
  // Without a store nothing is read or kept and the base lives in memory
  // only. The store must outlive this.
  explicit ReceiptLink(LocalStore* store = nullptr);

  // The base address of receipt links; none while the till makes none.
  [[nodiscard]] const std::optional<QString>& base() const { return _base; }

  // Takes the kept base. A missing document or key, or a base that is not
  // https, leaves none. A failed read is reported and changes nothing; so
  // does a read that ends after a heartbeat already had its say.
  QCoro::Task<> load();
  // Takes the answer's "receiptBaseUrl" (text or null; trimmed; empty, or
  // not https, counts as null) and keeps it when it changed. An answer
  // without the key changes nothing. A value of any other kind throws
  // std::invalid_argument and changes nothing; a failed save is reported and
  // the new base is still used.
  QCoro::Task<> update(std::optional<nlohmann::ordered_json> answer);

  QCoro::Task<> onHeartbeat(std::optional<nlohmann::ordered_json> answer) override;

  // The link for a receipt token; none without a token or a base.
  [[nodiscard]] std::optional<QString> urlFor(const std::optional<QString>& token) const;

 private:
  LocalStore* _store;
  std::optional<QString> _base;
  // Bumped by every change the heartbeat makes, so a slow load cannot undo it.
  int _updates = 0;
};
